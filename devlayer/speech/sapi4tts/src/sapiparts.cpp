// The audio object, its interface objects and the engine's sinks: every
// call is handed to the device.
#include <cstdio>
#include <cstring>

#include "sapiparts.h"
#include "velim/errors.h"
#include "velim/sapitts.h"

using namespace sapitts;

// Passes the engine's calls on audio objects and sinks to the registered CSapiTTS and turns its
// answers into HRESULTs. CSapiAudio hands out two interface objects, which send identity and
// reference calls back to it and all other calls through Forward. Register must therefore come
// before the engine starts calling. The sinks hold the device directly and fail without it.
#define AUDIOSTORE() ErrStore("SapiAudio", __LINE__)

// Runs fn on the device and returns its HRESULT unchanged. Each caller passes its own code, so the
// error tells which routine was called without a device. The template is defined here, so it can
// only be instantiated from this source file.
template <class Fn>
HRESULT CSapiAudio::Forward(int code, Fn fn) {
  if (!m_pDevice) return (AUDIOSTORE(), Err_(code, "CSapiTTS not registered with CSapiAudio!")) ? S_OK : E_FAIL;
  return fn(*m_pDevice);
}

namespace {
// Adapts a routine that returns bool. Callers' lambdas may capture arguments by reference because
// Forward runs them before the calling method returns.
template <class Fn>
auto AsResult(Fn fn) {
  return [fn](CSapiTTS& d) { return fn(d) ? S_OK : E_FAIL; };
}
}  // namespace

CSapiAudio::~CSapiAudio() {
  delete m_pIAudio;
  delete m_pIAudioDest;
}

// Stores the pointer without taking ownership; null puts Forward back on its error branch.
bool CSapiAudio::Register(CSapiTTS* device) { return m_pDevice = device, true; }

HRESULT CSapiAudio::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The interface objects send their queries here too, so IUnknown gives the same pointer
  // whichever of the three objects is asked.
  if (iid == IID_IUnknown) {
    *out = this;
  } else if (iid == IID_IAudioDest) {
    // Made on first request and kept, so later queries return the same object.
    if (!m_pIAudioDest) m_pIAudioDest = new CSapiIAudioDest(this);
    *out = m_pIAudioDest;
  } else if (iid == IID_IAudio) {
    if (!m_pIAudio) m_pIAudio = new CSapiIAudio(this);
    *out = m_pIAudio;
  }
  return *out ? S_OK : E_NOINTERFACE;
}

// ---- IAudio ----

CSapiIAudio::CSapiIAudio(CSapiAudio* outer) : m_pOuter(outer) {
  // The other methods use the outer object unchecked, so it must not be null; CSapiAudio passes
  // itself.
  if (!outer) AUDIOSTORE(), Err_(17, "OuterObj is NULL!");
}
HRESULT CSapiIAudio::QueryInterface(REFIID iid, void** out) { return m_pOuter->QueryInterface(iid, out); }
ULONG CSapiIAudio::AddRef() { return m_pOuter->AddRef(); }
ULONG CSapiIAudio::Release() { return m_pOuter->Release(); }

HRESULT CSapiIAudio::Flush() { return m_pOuter->Forward(1, AsResult([](CSapiTTS& d) { return d.OnAudioFlush(); })); }

// The level reads as 0 whatever LevelSet was given, since that call discards its value.
HRESULT CSapiIAudio::LevelGet(DWORD* level) {
  return m_pOuter->Forward(2, [level](CSapiTTS&) { return level ? (*level = 0, S_OK) : E_POINTER; });
}
HRESULT CSapiIAudio::LevelSet(DWORD) { return m_pOuter->Forward(3, [](CSapiTTS&) { return S_OK; }); }

HRESULT CSapiIAudio::PassNotify(void* sink, IID iid) {
  return m_pOuter->Forward(4, AsResult([&](CSapiTTS& d) { return d.OnAudioPassNotify(sink, iid); }));
}
HRESULT CSapiIAudio::PosnGet(QWORD* position) {
  return m_pOuter->Forward(5, AsResult([&](CSapiTTS& d) { return d.OnAudioPosnGet(position); }));
}
HRESULT CSapiIAudio::Claim() { return m_pOuter->Forward(6, AsResult([](CSapiTTS& d) { return d.OnAudioClaim(); })); }
HRESULT CSapiIAudio::UnClaim() {
  return m_pOuter->Forward(7, AsResult([](CSapiTTS& d) { return d.OnAudioUnClaim(); }));
}
// Start and Stop succeed without telling the device anything, but still fail when none is
// registered.
HRESULT CSapiIAudio::Start() { return m_pOuter->Forward(8, [](CSapiTTS&) { return S_OK; }); }
HRESULT CSapiIAudio::Stop() { return m_pOuter->Forward(9, [](CSapiTTS&) { return S_OK; }); }
HRESULT CSapiIAudio::TotalGet(QWORD* total) {
  return m_pOuter->Forward(11, AsResult([&](CSapiTTS& d) { return d.OnAudioTotalGet(total); }));
}
// The position is ignored and the file time is always 0.
HRESULT CSapiIAudio::ToFileTime(QWORD*, QWORD* fileTime) {
  return m_pOuter->Forward(10, [fileTime](CSapiTTS&) { return fileTime ? (*fileTime = 0, S_OK) : E_POINTER; });
}
HRESULT CSapiIAudio::WaveFormatGet(SDATA* format) {
  return m_pOuter->Forward(12, AsResult([&](CSapiTTS& d) { return d.OnAudioWaveFormatGet(format); }));
}
HRESULT CSapiIAudio::WaveFormatSet(SDATA format) {
  // No AsResult here or in DataSet: these device routines return an HRESULT of their own, which
  // reaches the engine as it is.
  return m_pOuter->Forward(13, [&](CSapiTTS& d) { return d.OnAudioWaveFormatSet(format); });
}

// ---- IAudioDest ----

CSapiIAudioDest::CSapiIAudioDest(CSapiAudio* outer) : m_pOuter(outer) {
  if (!outer) AUDIOSTORE(), Err_(18, "OuterObj is NULL!");
}
HRESULT CSapiIAudioDest::QueryInterface(REFIID iid, void** out) { return m_pOuter->QueryInterface(iid, out); }
ULONG CSapiIAudioDest::AddRef() { return m_pOuter->AddRef(); }
ULONG CSapiIAudioDest::Release() { return m_pOuter->Release(); }
HRESULT CSapiIAudioDest::FreeSpace(DWORD* bytes, BOOL* eof) {
  return m_pOuter->Forward(16, AsResult([&](CSapiTTS& d) { return d.OnAudioFreeSpace(bytes, eof); }));
}
HRESULT CSapiIAudioDest::DataSet(void* data, DWORD size) {
  return m_pOuter->Forward(15, [&](CSapiTTS& d) { return d.OnAudioDataSet(data, size); });
}
HRESULT CSapiIAudioDest::BookMark(DWORD mark) {
  return m_pOuter->Forward(14, AsResult([&](CSapiTTS& d) { return d.OnAudioBookMark(mark); }));
}

// ---- the engine's sinks ----

HRESULT CSapiTTSNotifySink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = iid == IID_IUnknown || iid == IID_ITTSNotifySink2 || iid == IID_ITTSNotifySink ? this : nullptr;
  return *out ? S_OK : E_NOINTERFACE;
}

HRESULT CSapiTTSBufNotifySink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = iid == IID_IUnknown || iid == IID_ITTSBufNotifySink ? this : nullptr;
  return *out ? S_OK : E_NOINTERFACE;
}

// A finished text buffer is the cue to feed the device's next text. Without an owner the && stops
// before the call and the engine gets E_FAIL.
HRESULT CSapiTTSBufNotifySink::TextDataDone(QWORD, DWORD) {
  return m_pOwner && m_pOwner->FeedText() ? S_OK : E_FAIL;
}

HRESULT CSapiTTSBufNotifySink::WordPosition(QWORD, DWORD byteOffset) {
  return m_pOwner && m_pOwner->TrackWord(byteOffset) ? S_OK : E_FAIL;
}

// ---- the event and the monitor ----

bool CSapiTTSEvent::CopyFrom(const CSapiTTSEvent& other) {
  m_bResult = other.m_bResult;
  m_iType = other.m_iType;
  return true;
}

bool CSapiTTSEvent::Describe(char* text, int size, int* needed) const {
  char name[128];
  // Relies on kCommandComplete and kListenComplete being the lowest and highest types; all three
  // share one name.
  if (m_iType >= kCommandComplete && m_iType <= kListenComplete)
    std::snprintf(name, sizeof name, "SapiTTSEvent_CommandComplete");
  else
    std::snprintf(name, sizeof name, "Unknown type %d", m_iType);
  *needed = static_cast<int>(std::strlen(name));
  // Cuts the name to fit, while *needed keeps the full length without the terminator. With size
  // 10, nine of the 28 characters of "SapiTTSEvent_CommandComplete" are written and needed is 28.
  // The result is true even then, so the text is whole only if needed is below size.
  if (size > 0) std::snprintf(text, static_cast<std::size_t>(size), "%s", name);
  return true;
}

bool CSapiTTSStreamMonitor::AfterRead(bool ok) {
  // The device is told of the read even when it failed; the read's own result passes through
  // unchanged.
  m_Owner.OnStreamRead();
  return ok;
}
