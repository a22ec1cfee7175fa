// CSimMedia: device life, modes and the audio pumps over the file back end.
#include "velim/simmedia.h"

#include <algorithm>
#include <vector>

#include "platform/window.h"
#include "velim/devmgr.h"
#include "velim/errors.h"
#include "velim/routerinfo.h"
#include "velim/stream.h"
#include "wavefile_backend.h"

namespace {
// Plays and records through a wave file back end, paced by window messages the device posts to
// itself. DoPlayMemory and DoRecordMemory start the back end, set a running flag and post the
// first message; WindowProc passes it to PumpPlay or PumpRecord, which moves a batch of buffers
// and posts the next. End of data, errors and aborts come together in FinishAudio, which stops the
// back end, clears the flags and sets the device idle. The back end exists only between DoOpen and
// DoClose.
#define WAVESTORE(line) ErrStore("Wave", line)

// Posted to ourselves in place of the driver's buffer-done messages.
constexpr UINT kPlayBuffers = WM_APP + 1;
// Must differ from kPlayBuffers, as WindowProc tells the two pumps apart by message number alone.
constexpr UINT kRecordBuffers = WM_APP + 2;
constexpr long kBufferBytes = 512;
// One message moves at most 16 x 512 = 8,192 bytes; then the window can handle other messages,
// such as a digit that ends the play.
constexpr int kBuffersPerMessage = 16;
}  // namespace

CSimMedia::CSimMedia() = default;
CSimMedia::~CSimMedia() = default;

bool CSimMedia::Report(int line, int code, const std::string& text) {
  // The text goes through "%s" because a path or message in it may contain a percent sign.
  return WAVESTORE(line), Err(code, "%s", text.c_str());
}

bool CSimMedia::DoOpen() {
  auto backend = std::make_unique<CWaveFileBackend>();
  std::string error;
  if (!backend->Configure(&error)) return Report(__LINE__, 47, error);
  // Kept only once configured, so a failed open does not replace the member.
  m_pBackend = std::move(backend);
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CSimMedia::DoClose() {
  std::string error;
  // Must come before the reset, which destroys the back end.
  if (m_pBackend) m_pBackend->EndPlay(&error);  // a cut-off play still leaves a valid file
  m_pBackend.reset();
  m_sPending.clear();
  m_sTerm.clear();
  m_iDigitsWanted = m_iInterDigitSeconds = 0;
  m_lRecorded = m_lRecordLimit = 0;
  m_bPlaying = m_bRecording = false;
  KillTechTimer(0);
  KillTechTimer(1);
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CSimMedia::DoReset() { return DoAbort(); }

// Ends play, record and the digit timers alike and reports success. Pending digits stay, so the
// terminator that caused an abort can still be fetched.
bool CSimMedia::DoAbort() {
  KillTechTimer(0);
  KillTechTimer(1);
  return FinishAudio(true);
}

bool CSimMedia::DoEventNotify(const CEvent&) { return true; }

bool CSimMedia::GetRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CSimMedia::DoListen(TECHTYPE, int) { return WAVESTORE(__LINE__), Err(35, "ListenTo not supported."); }
bool CSimMedia::DoUnlisten() { return WAVESTORE(__LINE__), Err(36, "Unlisten not supported"); }

bool CSimMedia::OnTechMsg(int n, WPARAM wParam, LPARAM) {
  // Message 0 is the only one expected here, with the digit in wParam.
  if (n != 0) return WAVESTORE(__LINE__), Err(46, "Internal error: OnTechMsg: Unexpected msg 0x%x", n);
  return OnDigit(static_cast<char>(wParam));
}

LRESULT CSimMedia::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The pump's result is dropped because nobody waits for it here; the outcome is reported through
  // SetState.
  if (msg == kPlayBuffers) return PumpPlay(), 0;
  if (msg == kRecordBuffers) return PumpRecord(), 0;
  return CMediaDev::WindowProc(hwnd, msg, wParam, lParam);
}

// Stores the terminators for the coming command, null meaning none, and tells whether one is
// already pending. Callers must call it first, since OnDigit and BufferedTermLength use what it
// stores.
bool CSimMedia::SetTermDigits(const char* termDigits) {
  m_sTerm.assign(termDigits ? termDigits : "");
  if (m_sTerm.size() > kWaveTermDigits) m_sTerm.resize(kWaveTermDigits);
  return BufferedTermLength() > 0;
}

// Length of the pending digits up to and including the first terminator, 0 if there is none:
// "12#4" with terminator "#" gives 3.
size_t CSimMedia::BufferedTermLength() const {
  if (m_sTerm.empty()) return 0;
  const size_t at = m_sPending.find_first_of(m_sTerm);
  return at == std::string::npos ? 0 : at + 1;
}

// ---- play and record ----

bool CSimMedia::DoPlayHandle(const char*) { return WAVESTORE(__LINE__), Err(38, "DoPlayHandle not supported"); }
bool CSimMedia::DoRecordHandle(long, long, const char*) {
  return WAVESTORE(__LINE__), Err(39, "'DoRecordHandle not supported");
}

bool CSimMedia::DoPlayMemory(const char* termDigits) {
  // A terminator typed ahead ends the command before it starts: the device goes idle with success
  // and no audio is played.
  if (SetTermDigits(termDigits)) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  CStream* stream = nullptr;
  CDataFormat format;
  if (!GetStream(&stream) || !stream->GetFormat(&format)) return false;
  std::string error;
  if (!m_pBackend->BeginPlay(format, &error)) return Report(__LINE__, 47, error);
  m_bPlaying = true;
  return PostToHiddenWindow(kPlayBuffers, 0, 0);
}

bool CSimMedia::PumpPlay() {
  CStream* stream = nullptr;
  // A message posted before an abort can still arrive afterwards; the cleared flag makes it
  // harmless.
  if (!m_bPlaying) return true;
  if (!GetStream(&stream)) return FinishAudio(false);
  std::vector<unsigned char> buffer(kBufferBytes);
  for (int i = 0; i < kBuffersPerMessage; ++i) {
    long got = 0;
    bool end = false;
    if (!stream->Read(buffer.data(), kBufferBytes, kBufferBytes, &got, &end)) return FinishAudio(false);
    // A short read is accepted only together with the end of the stream.
    if (got < kBufferBytes && !end)
      return WAVESTORE(__LINE__),
             Err(24, "Internal error:  Incomplete read, wanted=%ld got=%ld", kBufferBytes, got),
             FinishAudio(false);
    std::string error;
    // Data is written before the end is looked at, because the last read can bring both.
    if (got > 0 && !m_pBackend->Write(buffer.data(), got, &error))
      return Report(__LINE__, 47, error), FinishAudio(false);
    if (end) return FinishAudio(true);
  }
  return PostToHiddenWindow(kPlayBuffers, 0, 0);
}

bool CSimMedia::DoRecordMemory(long maxTime, long, const char* termDigits) {
  if (SetTermDigits(termDigits)) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  CDataFormat format;
  std::string error;
  if (!m_pBackend->BeginRecord(&format, &error)) return Report(__LINE__, 47, error);
  m_lRecorded = 0;
  m_lRecordLimit = 0;
  // maxTime is in seconds, turned into tenths for the conversion: 5 becomes 50. Zero or less
  // leaves the limit at 0, which PumpRecord takes as no limit.
  if (maxTime > 0) format.TenthsToBytes(maxTime * 10, &m_lRecordLimit);
  m_bRecording = true;
  return PostToHiddenWindow(kRecordBuffers, 0, 0);
}

bool CSimMedia::PumpRecord() {
  CStream* stream = nullptr;
  if (!m_bRecording) return true;
  if (!GetStream(&stream)) return FinishAudio(false);
  std::vector<unsigned char> buffer(kBufferBytes);
  for (int i = 0; i < kBuffersPerMessage; ++i) {
    long want = kBufferBytes;
    // The last buffer is cut to the limit: with 1,000 bytes allowed the reads ask for 512, then
    // 488, then 0, which ends the recording.
    if (m_lRecordLimit > 0) want = std::min(want, m_lRecordLimit - m_lRecorded);
    long got = 0;
    // Reaching the limit and the back end having no more to read both count as a normal end.
    if (want <= 0 || !m_pBackend->Read(buffer.data(), want, &got)) return FinishAudio(true);
    long written = 0;
    if (!stream->Write(buffer.data(), got, &written)) return FinishAudio(false);
    if (written != got)
      return WAVESTORE(__LINE__),
             Err(32, "Internal error:  Incomplete write, attempted=%ld written=%ld", got, written),
             FinishAudio(false);
    m_lRecorded += got;
  }
  return PostToHiddenWindow(kRecordBuffers, 0, 0);
}

// Shared end of play and record. A failure to finish the output turns success into failure, and
// the result is true only if both the audio and the state change succeeded.
bool CSimMedia::FinishAudio(bool ok) {
  std::string error;
  if (m_pBackend) {
    if (!m_pBackend->EndPlay(&error)) ok = Report(__LINE__, 47, error);
    m_pBackend->EndRecord();
  }
  // Cleared before the state change, so that anything started in response to idle does not find
  // the old flags.
  m_bPlaying = m_bRecording = false;
  return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__) && ok;
}

bool CSimMedia::DoPlayTone(const CTone&, const char*) {
  return WAVESTORE(__LINE__), Err(48, "Tones are not supported by the wave file back end");
}

bool CSimMedia::DoPlayDigits(const char*) {
  return WAVESTORE(__LINE__), Err(48, "Tones are not supported by the wave file back end");
}

bool CSimMedia::DoDial(const char*, bool) { return WAVESTORE(__LINE__), Err(40, "DoDial not supported"); }

bool CSimMedia::GetStreamHandleFactory(CStreamHandleFactory**) {
  return WAVESTORE(__LINE__), Err(37, "GetStreamHandleFactory not supported");
}

bool CSimMedia::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                               CDataFormat& deviceFormat) {
  CDataFormat format;
  if (!stream->GetFormat(&format)) return false;
  *handle = false;
  *memory = true;
  *convert = !CWaveFileBackend::Accepts(format);
  // Conversion keeps the sample rate and changes only the rest, to 8-bit linear mono.
  if (*convert) deviceFormat.Set(CODING_Linear, format.GetSamplesPerSecond(), 8, 1);
  return true;
}

// The recording's format is the input file's: convert to the stream's when they differ.
bool CSimMedia::ChooseRecordMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                                 CDataFormat& deviceFormat) {
  CDataFormat wanted, input;
  std::string error;
  if (!stream->GetFormat(&wanted)) return false;
  // Started and ended at once just to learn the input's format; DoRecordMemory starts the real
  // recording.
  if (!m_pBackend->BeginRecord(&input, &error)) return Report(__LINE__, 47, error);
  m_pBackend->EndRecord();
  *handle = false;
  *memory = true;
  *convert = !(input == wanted);
  if (*convert) deviceFormat.Set(input);
  return true;
}

bool CSimMedia::ExposeSegment(bool* expose) { return *expose = true, true; }
bool CSimMedia::IsCPASupported(bool* supported) { return *supported = false, true; }
bool CSimMedia::IsDialSupported(bool* supported) { return *supported = false, true; }
bool CSimMedia::DoEnableDigitNotify(bool) {
  return WAVESTORE(__LINE__), Err(41, "DoEnableDigitNotify not supported");
}
bool CSimMedia::DoEnableToneNotify(char, bool) {
  return WAVESTORE(__LINE__), Err(42, "DoEnableToneNotify not supported");
}
