/*
 * Plays audio into a WAV file and records from one through plain stdio. Configure supplies the two
 * paths and has to come first. A play runs BeginPlay, Write, EndPlay: the header goes out with
 * zero sizes, m_uWritten adds up the audio bytes, and EndPlay patches the sizes in. A record runs
 * BeginRecord, Read, EndRecord: the chunks are walked up to the audio, and m_uLeft then bounds
 * what Read hands out. The two directions have separate file handles and counters, and failures to
 * open, write or finish return false with a text in *error.
 */
#include "wavefile_backend.h"

#include <cstring>
#include <vector>

#include "platform/ini.h"

namespace {

constexpr const char* kSection = "WaveDevice";
constexpr const char* kIni = "Velim.INI";
constexpr uint32_t kHeaderBytes = 44;

// Bytes are stored one by one, low byte first as WAV requires, so the result does not depend on
// the host's byte order or on the alignment of p.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (Get16(p + 2) << 16); }

// The file is consulted on each call, and a value too long for the buffer is cut to fit it with
// its terminator.
std::string Setting(const char* key) {
  char value[1024] = {};
  GetPrivateProfileString(kSection, key, "", value, sizeof value, kIni);
  return value;
}

void Header(unsigned char* h, const CDataFormat& f, uint32_t dataBytes) {
  // Bytes of one frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4, and at 8000 Hz a
  // byte rate of 32000.
  const uint32_t align = static_cast<uint32_t>(f.GetChannelCount() * f.GetBitsPerSample() / 8);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte prefix: 1000 audio bytes give 36 + 1000 = 1036.
  Put32(h + 4, kHeaderBytes - 8 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, static_cast<uint32_t>(f.GetChannelCount()));
  Put32(h + 24, static_cast<uint32_t>(f.GetSamplesPerSecond()));
  Put32(h + 28, static_cast<uint32_t>(f.GetSamplesPerSecond()) * align);
  Put16(h + 32, align);
  Put16(h + 34, static_cast<uint32_t>(f.GetBitsPerSample()));
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

CWaveFileBackend::~CWaveFileBackend() { CloseFiles(); }

// Closes without patching the sizes, so EndPlay must run before destruction if the header is to
// state the real length.
void CWaveFileBackend::CloseFiles() {
  if (m_pOut) fclose(m_pOut);
  if (m_pIn) fclose(m_pIn);
  m_pOut = m_pIn = nullptr;
}

bool CWaveFileBackend::Configure(std::string* error) {
  const std::string backend = Setting("Backend");
  if (backend != "file") {
    *error = "Wave back end \"" + backend + "\" is not supported, [WaveDevice] Backend=file";
    return false;
  }
  m_sOutput = Setting("OutputFile");
  m_sInput = Setting("InputFile");
  return true;
}

bool CWaveFileBackend::Accepts(const CDataFormat& f) {
  return f.GetCoding() == CODING_Linear && (f.GetBitsPerSample() == 8 || f.GetBitsPerSample() == 16) &&
         (f.GetChannelCount() == 1 || f.GetChannelCount() == 2) && f.GetSamplesPerSecond() > 0;
}

bool CWaveFileBackend::BeginPlay(const CDataFormat& format, std::string* error) {
  // A play still open is finished first, which gives its file the right sizes before the handle is
  // reused.
  EndPlay(error);
  if (m_sOutput.empty()) return *error = "OpenWaveDevice: [WaveDevice] OutputFile= is missing", false;
  m_pOut = fopen(m_sOutput.c_str(), "wb");
  if (!m_pOut) return *error = "OpenWaveDevice: cannot write \"" + m_sOutput + "\"", false;
  unsigned char h[kHeaderBytes];
  Header(h, format, 0);
  m_uWritten = 0;
  if (fwrite(h, 1, sizeof h, m_pOut) == sizeof h) return true;
  *error = "OpenWaveDevice: cannot write \"" + m_sOutput + "\"";
  CloseFiles();
  return false;
}

bool CWaveFileBackend::Write(const void* data, long bytes, std::string* error) {
  // A short write counts as failure and leaves m_uWritten as it was; zero bytes on an open file
  // succeed.
  if (m_pOut && fwrite(data, 1, static_cast<size_t>(bytes), m_pOut) == static_cast<size_t>(bytes)) {
    m_uWritten += static_cast<uint32_t>(bytes);
    return true;
  }
  *error = "SendOutputBuffer: cannot write \"" + m_sOutput + "\"";
  return false;
}

bool CWaveFileBackend::EndPlay(std::string* error) {
  if (!m_pOut) return true;
  unsigned char sizes[4];
  Put32(sizes, kHeaderBytes - 8 + m_uWritten);
  bool ok = fseek(m_pOut, 4, SEEK_SET) == 0 && fwrite(sizes, 1, 4, m_pOut) == 4;
  Put32(sizes, m_uWritten);
  ok = ok && fseek(m_pOut, 40, SEEK_SET) == 0 && fwrite(sizes, 1, 4, m_pOut) == 4;
  // fclose stands first in the condition so that the file is closed even after a failed seek or
  // write, and because buffered data may fail only here.
  ok = fclose(m_pOut) == 0 && ok;
  m_pOut = nullptr;
  if (!ok) *error = "CloseWaveDevice: cannot finish \"" + m_sOutput + "\"";
  return ok;
}

bool CWaveFileBackend::BeginRecord(CDataFormat* format, std::string* error) {
  EndRecord();
  const std::string bad = "OpenWaveDevice: \"" + m_sInput + "\" is not a PCM WAV file";
  m_pIn = m_sInput.empty() ? nullptr : fopen(m_sInput.c_str(), "rb");
  unsigned char riff[12];
  if (!m_pIn || fread(riff, 1, 12, m_pIn) != 12 || memcmp(riff, "RIFF", 4) || memcmp(riff + 8, "WAVE", 4))
    return *error = bad, EndRecord(), false;
  bool haveFormat = false;
  for (unsigned char chunk[8]; fread(chunk, 1, 8, m_pIn) == 8;) {
    const uint32_t size = Get32(chunk + 4);
    // A data chunk ahead of an accepted fmt chunk is skipped like an unknown one, since its bytes
    // could not be interpreted yet.
    if (memcmp(chunk, "data", 4) == 0 && haveFormat) {
      m_uLeft = size;
      return true;
    }
    if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size < 4096) {
      // Chunks are padded to even length, so a size of 17 reads 18 bytes and stops at the next
      // chunk's header. The minimum of 16 keeps the field offsets below in range.
      std::vector<unsigned char> f(size + (size & 1));
      if (fread(f.data(), 1, f.size(), m_pIn) != f.size() || Get16(f.data()) != 1) break;
      format->Set(CODING_Linear, static_cast<long>(Get32(f.data() + 4)),
                  static_cast<int>(Get16(f.data() + 14)), static_cast<int>(Get16(f.data() + 2)));
      haveFormat = Accepts(*format);
      if (!haveFormat) break;
      continue;
    }
    if (fseek(m_pIn, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) break;
  }
  *error = bad;
  EndRecord();
  return false;
}

bool CWaveFileBackend::Read(void* data, long wanted, long* got) {
  // The clamp keeps chunks behind the audio out of the recording: with 100 bytes left, a request
  // for 160 gets 100, and the next one gets 0 and false.
  const size_t n = m_pIn ? std::min<size_t>(static_cast<size_t>(wanted), m_uLeft) : 0;
  *got = static_cast<long>(n ? fread(data, 1, n, m_pIn) : 0);
  m_uLeft -= static_cast<uint32_t>(*got);
  return *got > 0;
}

void CWaveFileBackend::EndRecord() {
  if (m_pIn) fclose(m_pIn);
  m_pIn = nullptr;
  m_uLeft = 0;
}
