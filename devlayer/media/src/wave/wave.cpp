// CWave: device life, the buffer pool, wave messages and the mode choice.
#include "wave.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <new>

#include "velim/devmgr.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/stream.h"
#include "wavebackend.h"

namespace {
// Runs a media device on top of the wave calls. Opening looks up the device ids and allocates one
// pool of buffers; the wave devices themselves are not opened there. Completion messages enter
// through WindowProc, become a CWMEvent, and DoEventNotify hands them to the play or record side.
// The in-use marks, parallel to the headers, decide whether a stop must wait for returning
// buffers. Driver queues hold pointers into the pool, so devices have to be closed before the pool
// is freed.
constexpr int kDescribeSize = 128;

// Null for anything but the six wave messages, which makes Describe fall back to the number in
// hex, for example WM_0x400.
const char* WaveMsgName(UINT msg) {
  switch (msg) {
    case MM_WOM_OPEN: return "WOM_OPEN";
    case MM_WOM_CLOSE: return "WOM_CLOSE";
    case MM_WOM_DONE: return "WOM_DONE";
    case MM_WIM_OPEN: return "WIM_OPEN";
    case MM_WIM_CLOSE: return "WIM_CLOSE";
    case MM_WIM_DATA: return "WIM_DATA";
    default: return nullptr;
  }
}
}  // namespace

// ---- CWMEvent ----

bool CWMEvent::Describe(char* text, int size, int* needed) const {
  // A size of zero or less asks how much room is needed. The answer is the fixed size of the line
  // buffer, an upper bound and not the exact length.
  if (size <= 0) return *needed = kDescribeSize, true;
  char name[32];
  const char* known = WaveMsgName(Msg);
  if (known)
    std::snprintf(name, sizeof name, "%s", known);
  else
    std::snprintf(name, sizeof name, "WM_0x%lx", static_cast<unsigned long>(Msg));
  char line[kDescribeSize];
  std::snprintf(line, sizeof line, "%s wParam=0x%lx lParam=0x%lx", name, static_cast<unsigned long>(wParam),
                static_cast<unsigned long>(lParam));
  return OvCopyString(line, text, size, needed);
}

bool CWMEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = static_cast<int>(Msg);
  *p2 = static_cast<int>(wParam);
  *p3 = static_cast<int>(lParam);
  *p4 = 0;
  return true;
}

bool CWMEvent::CopyFrom(const CWMEvent& other) {
  Msg = other.Msg;
  wParam = other.wParam;
  lParam = other.lParam;
  return true;
}

// ---- CWave ----

CWave::CWave() = default;

// Closing first empties the driver's queue, which still points at the pool's headers.
CWave::~CWave() {
  CloseWaveDevices();
  FreePool();
}

// Formats the text here and passes it on through "%s", so a percent sign inside a driver or back
// end text is not read as a format again. Callers return the result as their own failure.
bool CWave::Report(int line, int code, const char* fmt, ...) {
  char text[kErrTextSize];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return ErrStore("Wave", line), Err(code, "%s", text);
}

bool CWave::DoOpen() {
  bool exists = false;
  int id = kWaveNoDevice;
  // A device id that is not configured is no error: the member keeps kWaveNoDevice and the open
  // goes on.
  for (auto [regid, member] : {std::pair{REGID_WaveOutId, &m_iWaveOutId}, std::pair{REGID_WaveInId, &m_iWaveInId}}) {
    *member = kWaveNoDevice;
    if (!CDevMgr::IdExistsTech(GetTechType(), GetTechIndex(), regid, &exists)) return false;
    if (exists && !CDevMgr::GetDevIntTech(GetTechType(), GetTechIndex(), regid, &id)) return false;
    if (exists) *member = id;
  }
  // Checked here so that a wrong setting fails the open and not the first play or record.
  const std::string backend = WaveBackendName();
  if (!IsKnownWaveBackend(backend))
    return Report(__LINE__, 48, "Wave back end \"%s\" is not supported, [WaveDevice] Backend=alsa or file",
                  backend.c_str());
  if (!AllocatePool()) return false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Returns every field to its state before DoOpen. Timers go first and the pool is freed only after
// the devices are closed; the digits still pending are lost.
bool CWave::DoClose() {
  KillDigitTimers();
  CloseWaveDevices();
  FreePool();
  m_iWaveOutId = m_iWaveInId = kWaveNoDevice;
  m_Format = WAVEFORMATEX{};
  m_bEndOfStream = true;
  m_bFailed = m_bTonePlay = false;
  m_sPlayDigits.clear();
  m_iNextPlayDigit = 0;
  m_sPending.clear();
  m_sTerm.clear();
  m_iDigitsWanted = m_iInterDigitSeconds = 0;
  m_lRecorded = m_lRecordLimit = 0;
  m_Silence.Stop();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

// Builds three parallel arrays in which index i means the same buffer throughout. If one
// allocation fails, the arrays already made stay in the members until the next FreePool deletes
// them.
bool CWave::AllocatePool() {
  FreePool();
  // The trailing () zeroes the marks, so every buffer starts out free.
  m_pInUse = new (std::nothrow) unsigned char[kWaveBufferCount]();
  if (!m_pInUse) return Report(__LINE__, 20, "Not enough memory to allocate %d data buffers", kWaveBufferCount);
  // Zeroed flags matter: the driver refuses a header that seems to be queued already.
  m_pHeaders = new (std::nothrow) WAVEHDR[kWaveBufferCount]();
  if (!m_pHeaders) return Report(__LINE__, 21, "Not enough memory to allocate %d Wave headers", kWaveBufferCount);
  m_pBuffers = new (std::nothrow) char[kWaveBufferCount * kWaveBufferBytes];
  if (!m_pBuffers) return Report(__LINE__, 22, "Not enough memory to allocate %d Wave buffers", kWaveBufferCount);
  for (int i = 0; i < kWaveBufferCount; ++i) {
    // One block serves all headers: buffer 3 starts at byte 3 * 512 = 1536 of the 65536.
    m_pHeaders[i].lpData = m_pBuffers + i * kWaveBufferBytes;
    m_pHeaders[i].dwUser = kWaveBufferBytes;
  }
  return true;
}

// Can be called repeatedly, since deleting null does nothing. The null pointers also make the pool
// loops below stop at once.
void CWave::FreePool() {
  delete[] m_pInUse;
  delete[] m_pHeaders;
  delete[] m_pBuffers;
  m_pInUse = nullptr;
  m_pHeaders = nullptr;
  m_pBuffers = nullptr;
}

// Gives -1 when all buffers are out and also when there is no pool.
int CWave::FirstFreeBuffer() const {
  for (int i = 0; m_pInUse && i < kWaveBufferCount; ++i)
    if (!m_pInUse[i]) return i;
  return -1;
}

// Turns the lParam of a completion message back into a pool index. The address is only compared,
// not followed, so a value that matches no header gives -1.
int CWave::FindBuffer(LPARAM hdr) const {
  for (int i = 0; m_pHeaders && i < kWaveBufferCount; ++i)
    if (reinterpret_cast<LPARAM>(&m_pHeaders[i]) == hdr) return i;
  return -1;
}

int CWave::BuffersInUse() const {
  int n = 0;
  for (int i = 0; m_pInUse && i < kWaveBufferCount; ++i) n += m_pInUse[i] != 0;
  return n;
}

// A zero sample rate marks a format that was never set or was cleared by DoClose.
std::string CWave::FormatText() const {
  if (m_Format.nSamplesPerSec == 0) return "<null>";
  char text[160];
  std::snprintf(text, sizeof text,
                "Tag=0x%x  Chans=%d  %ld Hz AvgBytesPerSec=%ld  BlockAlign=%d  Bits=%d  cbSize=%d",
                m_Format.wFormatTag, m_Format.nChannels, static_cast<long>(m_Format.nSamplesPerSec),
                static_cast<long>(m_Format.nAvgBytesPerSec), m_Format.nBlockAlign, m_Format.wBitsPerSample,
                m_Format.cbSize);
  return text;
}

// The driver adds its detail only while r is the last failure on this thread, so call this before
// another wave call can fail. The format shown is m_Format, which must be set beforehand.
bool CWave::WaveOutErr(const char* step, MMRESULT r) {
  char text[MAXERRORLENGTH];
  waveOutGetErrorText(r, text, sizeof text);
  return Report(__LINE__, 2, "Wave out error %s: %d %s Fmt=%s", step, static_cast<int>(r), text,
                FormatText().c_str());
}

bool CWave::WaveInErr(const char* step, MMRESULT r) {
  char text[MAXERRORLENGTH];
  waveInGetErrorText(r, text, sizeof text);
  return Report(__LINE__, 4, "Wave in error' %s: %d %s Fmt=%s", step, static_cast<int>(r), text,
                FormatText().c_str());
}

// Resets before unpreparing and closing, because the driver refuses both while buffers are queued.
// The reset posts a done message for each queued header, and those are handled only after this
// method has cleared the handle and the marks.
bool CWave::CloseWaveDevices() {
  if (m_hWaveOut) {
    waveOutReset(m_hWaveOut);
    for (int i = 0; m_pHeaders && i < kWaveBufferCount; ++i)
      if (m_pInUse[i]) waveOutUnprepareHeader(m_hWaveOut, &m_pHeaders[i], sizeof(WAVEHDR));
    const MMRESULT r = waveOutClose(m_hWaveOut);
    m_hWaveOut = 0;
    // A failed close is reported but does not fail this method; the driver has already forgotten
    // the handle when the back end's close fails.
    if (r != MMSYSERR_NOERROR) WaveOutErr("CloseWaveDevice", r);
  }
  if (m_hWaveIn) {
    waveInReset(m_hWaveIn);
    for (int i = 0; m_pHeaders && i < kWaveBufferCount; ++i)
      if (m_pInUse[i]) waveInUnprepareHeader(m_hWaveIn, &m_pHeaders[i], sizeof(WAVEHDR));
    waveInClose(m_hWaveIn);
    m_hWaveIn = 0;
  }
  for (int i = 0; m_pInUse && i < kWaveBufferCount; ++i) m_pInUse[i] = 0;
  return true;
}

bool CWave::DoReset() { return StopOperation(); }

// A running record stops first, so the buffer being filled keeps its audio.
bool CWave::DoAbort() {
  // StopOperation sets m_bEndOfStream, so a record that is already ending is not stopped again.
  if (m_hWaveIn && !m_bEndOfStream) waveInStop(m_hWaveIn);
  return StopOperation();
}

// The returning buffers complete the operation; with none out it ends now.
bool CWave::StopOperation() {
  KillDigitTimers();
  m_iDigitsWanted = 0;
  m_bEndOfStream = true;
  m_sPlayDigits.clear();
  m_iNextPlayDigit = 0;
  m_Silence.Stop();
  // With buffers out, the reset only posts their completions. This returns true before the state
  // is Idle, and the message handlers finish the job.
  if (BuffersInUse() > 0) {
    MMRESULT r = MMSYSERR_NOERROR;
    if (m_hWaveOut && (r = waveOutReset(m_hWaveOut)) != MMSYSERR_NOERROR) return WaveOutErr("ResetWaveDevice", r);
    if (m_hWaveIn && (r = waveInReset(m_hWaveIn)) != MMSYSERR_NOERROR) return WaveInErr("ResetWaveDevice", r);
    return true;
  }
  // No completion message will come in this case, so the devices are closed and the state is set
  // right here.
  CloseWaveDevices();
  // The callback runs while m_bTonePlay is still set and before the change to Idle.
  if (m_bTonePlay) CMediaDev::StaticOnPlayRecordComplete(this);
  m_bTonePlay = false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// Open and close messages are accepted without action; an event of another class is an error.
bool CWave::DoEventNotify(const CEvent& event) {
  const auto* wm = dynamic_cast<const CWMEvent*>(&event);
  if (!wm) return Report(__LINE__, 7, "Internal error: Not Wave event");
  if (wm->Msg == MM_WOM_DONE) return OnWomDone(wm->wParam, wm->lParam);
  if (wm->Msg == MM_WIM_DATA) return OnWimData(wm->wParam, wm->lParam);
  return true;
}

LRESULT CWave::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The range test relies on the wave messages being numbered in one run from MM_WOM_OPEN to
  // MM_WIM_DATA.
  if (msg < MM_WOM_OPEN || msg > MM_WIM_DATA) return CMediaDev::WindowProc(hwnd, msg, wParam, lParam);
  DoEventNotify(CWMEvent(msg, wParam, lParam));
  return 0;
}

bool CWave::GetSharedRouterInfoFactory(CRouterInfoFactory** factory) {
  // One factory for the whole process, built on the first call. Callers get a pointer to it and
  // must not delete it.
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

bool CWave::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetSharedRouterInfoFactory(factory); }

bool CWave::DoListen(TECHTYPE, int) { return Report(__LINE__, 35, "ListenTo not supported."); }
bool CWave::DoUnlisten() { return Report(__LINE__, 36, "Unlisten not supported"); }

bool CWave::OnTechMsg(int n, WPARAM wParam, LPARAM) {
  if (n != 0) return Report(__LINE__, 46, "Internal error: OnTechMsg: Unexpected msg 0x%x", n);
  return OnDigit(static_cast<char>(wParam));
}

bool CWave::DoPlayHandle(const char*) { return Report(__LINE__, 38, "DoPlayHandle not supported"); }
bool CWave::DoRecordHandle(long, long, const char*) {
  return Report(__LINE__, 39, "'DoRecordHandle not supported");
}
bool CWave::DoDial(const char*, bool) { return Report(__LINE__, 40, "DoDial not supported"); }
bool CWave::GetStreamHandleFactory(CStreamHandleFactory**) {
  return Report(__LINE__, 37, "GetStreamHandleFactory not supported");
}
bool CWave::ExposeSegment(bool* expose) { return *expose = true, true; }
bool CWave::IsCPASupported(bool* supported) { return *supported = false, true; }
bool CWave::IsDialSupported(bool* supported) { return *supported = false, true; }
bool CWave::DoEnableDigitNotify(bool) { return Report(__LINE__, 41, "DoEnableDigitNotify not supported"); }
bool CWave::DoEnableToneNotify(char, bool) { return Report(__LINE__, 42, "DoEnableToneNotify not supported"); }

// ---- mode choice ----

bool CWave::FormatAccepted(bool forRecord, const CDataFormat& format, bool* accepted) {
  WAVEFORMATEX wf{};
  format.GetWaveFormat(&wf);
  // A query opens nothing, which is why no handle pointer or callback window is passed.
  const MMRESULT r = forRecord ? waveInOpen(nullptr, static_cast<UINT>(m_iWaveInId), &wf, 0, 0, WAVE_FORMAT_QUERY)
                               : waveOutOpen(nullptr, static_cast<UINT>(m_iWaveOutId), &wf, 0, 0,
                                             WAVE_FORMAT_QUERY | WAVE_MAPPED);
  *accepted = r == MMSYSERR_NOERROR;
  // These three codes mean "not this format": the call succeeds with *accepted false. Any other
  // code, such as a missing driver, is a real failure.
  if (*accepted || r == MMSYSERR_NOTSUPPORTED || r == MMSYSERR_INVALPARAM || r == WAVERR_BADFORMAT) return true;
  // Stored so that the error text shows the format that was being asked about.
  m_Format = wf;
  return forRecord ? WaveInErr("IsInFormatSupported", r) : WaveOutErr("IsOutFormatSupported", r);
}

namespace {
// Looks for a format the device takes, best first. The caller must check the flags, because a true
// return with all of them false means nothing was accepted.
bool ChooseWaveMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat,
                    const std::function<bool(const CDataFormat&, bool*)>& accepts) {
  CDataFormat format;
  if (!stream->GetFormat(&format)) return false;
  *handle = *memory = *convert = false;
  bool ok = false;
  const int bits = format.GetBitsPerSample();
  // Linear streams of 8 or 16 bits are tried as they are, and on success need no conversion;
  // deviceFormat is then left untouched.
  if (format.GetCoding() == CODING_Linear && (bits == 8 || bits == 16)) {
    if (!accepts(format, &ok)) return false;
    if (ok) return *memory = true, true;
  }
  // The fallback is 8-bit mono linear, first at the stream's own rate. A stream at 8000 Hz is
  // tried at 8000 and then at 11025.
  for (long rate : {format.GetSamplesPerSecond(), 11025L}) {
    CDataFormat asked(CODING_Linear, rate, 8, 1);
    if (!accepts(asked, &ok)) return false;
    if (ok) return deviceFormat.Set(asked), *memory = *convert = true, true;
  }
  return true;
}
}  // namespace

// Differs from ChooseRecordMode only in the direction it gives FormatAccepted, which selects the
// device id and the open call.
bool CWave::ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                           CDataFormat& deviceFormat) {
  return ChooseWaveMode(stream, handle, memory, convert, deviceFormat,
                        [this](const CDataFormat& f, bool* ok) { return FormatAccepted(false, f, ok); });
}

bool CWave::ChooseRecordMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                             CDataFormat& deviceFormat) {
  return ChooseWaveMode(stream, handle, memory, convert, deviceFormat,
                        [this](const CDataFormat& f, bool* ok) { return FormatAccepted(true, f, ok); });
}
