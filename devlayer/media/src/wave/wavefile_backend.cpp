// The wave file back end: a play writes a fresh PCM WAV file, a record reads
// the input WAV file from its start through the layer's own file stream,
// converted to the opened format when they differ. Without RealTime=1 the
// audio moves as fast as its owner takes it.
#include <cstdio>
#include <cstring>

#include "inikeys/ini_keys.h"
#include "platform/path.h"
#include "velim/cvtmgr.h"
#include "velim/dataformat.h"
#include "velim/streammgr.h"
#include "wavebackend.h"

namespace {

// Plays audio into a WAV file, or records by reading one, behind the back end interface the wave
// driver calls. Open checks the format and picks one direction, setting either the output file or
// the input stream; Transfer then goes by whichever of the two is set. A play writes its header
// with zero sizes, counts the bytes that follow, and Close puts the final sizes in, so an output
// file is complete only after Close. A record pulls from the file's stream, or from a converter
// over it, until the stream ends.
constexpr uint32_t kHeaderBytes = 44;
// A new output file's permissions before the umask, as fopen gives them.
constexpr unsigned kNewFileMode = 0666;

// WAV fields are little-endian, so the low byte goes first whatever the host's byte order. Higher
// bits of v are dropped: 0x1234 is stored as 34 12.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

void Header(unsigned char* h, const WAVEFORMATEX& f, uint32_t dataBytes) {
  // Bytes in one frame, a sample for each channel: 16-bit stereo gives 2 * 16 / 8 = 4, and at
  // 44100 Hz a byte rate of 176400.
  const uint32_t align = f.nChannels * f.wBitsPerSample / 8u;
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte tag and size field, so it is 36 plus the audio bytes.
  Put32(h + 4, kHeaderBytes - 8 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, WAVE_FORMAT_PCM);
  Put16(h + 22, f.nChannels);
  Put32(h + 24, f.nSamplesPerSec);
  Put32(h + 28, f.nSamplesPerSec * align);
  Put16(h + 32, align);
  Put16(h + 34, f.wBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

// Linear PCM with 8 or 16 bits, mono or stereo, as a sound card takes it.
bool Playable(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
         (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec > 0;
}

class CWaveFileBackend : public CWaveBackend {
 public:
  ~CWaveFileBackend() override {
    std::string ignored;
    Close(&ignored);
  }

  MMRESULT Open(UINT, bool input, const WAVEFORMATEX& format, bool query,
                std::string* detail) override {
    if (!Playable(format)) return *detail = "the wave file back end takes 8 or 16-bit PCM only", WAVERR_BADFORMAT;
    // Set after Playable has refused zero rates and other sample sizes, so the division by 8 is
    // exact: 8000 Hz, mono, 16 bits gives 16000.
    m_uBytesPerSecond = format.nSamplesPerSec * format.nChannels * format.wBitsPerSample / 8u;
    m_bRealTime = ini_read(ini_key::WaveDevice_RealTime);
    return input ? OpenInput(format, query, detail) : OpenOutput(format, query, detail);
  }

  long Transfer(char* data, long n, std::string* detail) override {
    // An open output file means a play. A short write counts as a failure, not as a partial
    // transfer.
    if (m_pOut) {
      if (std::fwrite(data, 1, static_cast<size_t>(n), m_pOut) != static_cast<size_t>(n))
        return *detail = "cannot write \"" + m_sPath + "\"", -1;
      m_uWritten += static_cast<uint32_t>(n);
      return n;
    }
    long total = 0;
    // One Read may bring less than asked, so the loop goes on until the buffer is full or the
    // stream ends. With the input already ended it returns 0, which the caller sees as an empty
    // buffer.
    while (m_pIn && !m_bEnded && total < n) {
      long got = 0;
      if (!m_pIn->Read(data + total, n - total, n - total, &got, &m_bEnded))
        return *detail = "cannot read \"" + m_sPath + "\"", -1;
      total += got;
      // A read that brings nothing counts as the end too; otherwise the loop would spin for ever
      // on it.
      if (got == 0) m_bEnded = true;
    }
    return total;
  }

  bool InputEnded() const override { return m_bEnded; }

  // How long the moved bytes last as audio, rounded down: 1600 bytes at 16000 a second are 100 ms.
  // 0 asks for no waiting.
  UINT PaceMs(long moved) const override {
    if (!m_bRealTime || m_uBytesPerSecond == 0) return 0;
    // Widened before multiplying, as bytes times 1000 passes 32 bits from about 4.3 million bytes
    // on.
    return static_cast<UINT>(static_cast<unsigned long long>(moved) * 1000 / m_uBytesPerSecond);
  }

  bool Close(std::string* detail) override {
    CStreamMgr::Close(m_pIn);
    m_pIn = nullptr;
    if (!m_pOut) return true;
    // The two size fields sit at offsets 4 and 40 of the header; both are rewritten from
    // m_uWritten, which includes the audio found when appending.
    unsigned char sizes[4];
    Put32(sizes, kHeaderBytes - 8 + m_uWritten);
    bool ok = std::fseek(m_pOut, 4, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, m_pOut) == 4;
    Put32(sizes, m_uWritten);
    ok = ok && std::fseek(m_pOut, 40, SEEK_SET) == 0 && std::fwrite(sizes, 1, 4, m_pOut) == 4;
    // fclose stands first so that the file is closed even when a size could not be written; its
    // result counts as well, since buffered data may fail only then.
    ok = std::fclose(m_pOut) == 0 && ok;
    m_pOut = nullptr;
    if (!ok) *detail = "cannot finish \"" + m_sPath + "\"";
    return ok;
  }

 private:
  MMRESULT OpenOutput(const WAVEFORMATEX& format, bool query, std::string* detail) {
    m_sPath = ini_read(ini_key::WaveDevice_OutputFile);
    if (m_sPath.empty()) return *detail = "[WaveDevice] OutputFile= is missing", MMSYSERR_BADDEVICEID;
    // A query needs only a configured path; it returns before the file is created or changed.
    if (query) return MMSYSERR_NOERROR;
    unsigned char h[kHeaderBytes];
    Header(h, format, 0);
    if (ini_read(ini_key::WaveDevice_OutputAppend) && Continue(h)) return MMSYSERR_NOERROR;
    m_pOut = plat::OpenFileCreating(m_sPath, "wb", kNewFileMode);
    m_uWritten = 0;
    if (m_pOut && std::fwrite(h, 1, sizeof h, m_pOut) == sizeof h) return MMSYSERR_NOERROR;
    *detail = "cannot write \"" + m_sPath + "\"";
    // Without an open file left behind, a later Close does not try to patch sizes into it.
    if (m_pOut) std::fclose(m_pOut);
    m_pOut = nullptr;
    return MMSYSERR_ERROR;
  }

  // Appends to an output file of ours in the same format; false: start afresh.
  bool Continue(const unsigned char* header) {
    m_pOut = plat::OpenRegularStream(m_sPath, "r+b");
    unsigned char have[kHeaderBytes];
    // Bytes 8 to 39 hold the format fields and the data tag. The sizes at 4 and 40 are left out of
    // the comparison because they vary with the length. The seek to the end also serves the switch
    // from reading to writing, which C requires on an update stream.
    if (m_pOut && std::fread(have, 1, kHeaderBytes, m_pOut) == kHeaderBytes &&
        std::memcmp(have + 8, header + 8, 32) == 0 && std::fseek(m_pOut, 0, SEEK_END) == 0) {
      const long end = std::ftell(m_pOut);
      if (end >= static_cast<long>(kHeaderBytes)) {
        // The audio size comes from the file's length, not from its header: a 1044-byte file holds
        // 1000 bytes.
        m_uWritten = static_cast<uint32_t>(end) - kHeaderBytes;
        return true;
      }
    }
    if (m_pOut) std::fclose(m_pOut);
    m_pOut = nullptr;
    return false;
  }

  // The input file's audio, through a converter when its format differs.
  MMRESULT OpenInput(const WAVEFORMATEX& format, bool query, std::string* detail) {
    m_sPath = ini_read(ini_key::WaveDevice_InputFile);
    if (m_sPath.empty()) return *detail = "[WaveDevice] InputFile= is missing", MMSYSERR_BADDEVICEID;
    CStream* file = nullptr;
    CDataFormat have, want;
    want.SetWaveFormat(format);
    if (!CStreamMgr::OpenFile(&file, m_sPath.c_str(), FILETYPE_Wave, want, false) || !file->GetFormat(&have)) {
      CStreamMgr::Close(file);
      return *detail = "\"" + m_sPath + "\" is not a WAV file that can be read", MMSYSERR_ERROR;
    }
    CStream* source = file;
    if (!(have == want)) source = Converted(*file, have, want);
    // Once a converter stream stands in for the file, or none could be made, this handle to the
    // file is no longer needed. Closing it before the check below covers the failure as well.
    if (source != file) CStreamMgr::Close(file);
    if (!source) return *detail = "\"" + m_sPath + "\" cannot be converted to the format asked", WAVERR_BADFORMAT;
    // The query comes this late so that it also proves the file readable and the conversion
    // possible.
    if (query) {
      CStreamMgr::Close(source);
      return MMSYSERR_NOERROR;
    }
    m_pIn = source;
    m_bEnded = false;
    return MMSYSERR_NOERROR;
  }

  // Returns null when no converter is found or its stream cannot be opened. The converter handle
  // is released either way.
  static CStream* Converted(CStream& file, const CDataFormat& from, const CDataFormat& to) {
    CConverter* converter = nullptr;
    bool found = false;
    CStream* out = nullptr;
    if (CCvtMgr::Open(&converter, from, to, &found) && found)
      CStreamMgr::OpenReadableConverter(&out, file, *converter);
    if (converter) CCvtMgr::Close(*converter);
    return out;
  }

  std::string m_sPath;
  FILE* m_pOut = nullptr;
  // Audio bytes in the whole output file, without the header.
  uint32_t m_uWritten = 0;
  CStream* m_pIn = nullptr;
  bool m_bEnded = false;
  bool m_bRealTime = false;
  uint32_t m_uBytesPerSecond = 0;
};

}  // namespace

std::unique_ptr<CWaveBackend> MakeWaveFileBackend() { return std::make_unique<CWaveFileBackend>(); }
