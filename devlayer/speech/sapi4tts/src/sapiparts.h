// The objects around CSapiTTS: its audio object with the two interface
// objects the engine writes through, the engine's notification sinks, the
// device's event, the monitor on its audio stream and its stream handle.
#pragma once
#include "sapi/tts/sapi4.h"
#include "velim/event.h"
#include "velim/stream.h"
#include "velim/streamhandle.h"

// Lets a speech engine write audio and send notifications to a device that it knows only through
// interfaces. Audio calls enter by CSapiIAudio or CSapiIAudioDest and pass through their shared
// CSapiAudio to the registered device; text progress enters by the buffer sink. Playback reads
// come back through the stream monitor. None of these objects owns the device, and the reference
// counts are constants, so lifetimes are up to the code that creates them.
class CSapiTTS;
class CSapiAudio;

// Has no state but its outer object, and takes identity and reference counting from it.
class CSapiIAudio final : public sapitts::IAudio {
 public:
  explicit CSapiIAudio(CSapiAudio* outer);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Flush() override;
  HRESULT LevelGet(DWORD* level) override;
  HRESULT LevelSet(DWORD level) override;
  HRESULT PassNotify(void* sink, IID iid) override;
  HRESULT PosnGet(sapitts::QWORD* position) override;
  HRESULT Claim() override;
  HRESULT UnClaim() override;
  HRESULT Start() override;
  HRESULT Stop() override;
  HRESULT TotalGet(sapitts::QWORD* total) override;
  HRESULT ToFileTime(sapitts::QWORD* position, sapitts::QWORD* fileTime) override;
  HRESULT WaveFormatGet(sapitts::SDATA* format) override;
  HRESULT WaveFormatSet(sapitts::SDATA format) override;

 private:
  // Not owned: the outer object creates this one and deletes it in its destructor.
  CSapiAudio* m_pOuter;
};

class CSapiIAudioDest final : public sapitts::IAudioDest {
 public:
  explicit CSapiIAudioDest(CSapiAudio* outer);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT FreeSpace(DWORD* bytes, BOOL* eof) override;
  HRESULT DataSet(void* data, DWORD size) override;
  HRESULT BookMark(DWORD mark) override;

 private:
  CSapiAudio* m_pOuter;
};

// Owned by the device; AddRef and Release count nothing.
class CSapiAudio final : public IUnknown {
 public:
  // Deletes both interface objects, so pointers the engine got from QueryInterface must not be
  // used afterwards.
  ~CSapiAudio();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  bool Register(CSapiTTS* device);
  CSapiTTS* Device() const { return m_pDevice; }

  // Each runs the registered device's routine: S_OK when it succeeds,
  // E_FAIL when it fails or (error 'code') no device is registered.
  template <class Fn>
  HRESULT Forward(int code, Fn fn);

 private:
  // Both interface objects stay null until QueryInterface is first asked for them.
  CSapiIAudio* m_pIAudio = nullptr;
  CSapiIAudioDest* m_pIAudioDest = nullptr;
  // Not owned; null until Register is called.
  CSapiTTS* m_pDevice = nullptr;
};

// Acknowledges the engine's general notifications without acting on them. Only the audio start and
// stop calls depend on an owner being registered.
class CSapiTTSNotifySink final : public sapitts::ITTSNotifySink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  // Release never deletes the sink, however often the engine calls it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  bool Register(CSapiTTS* owner) { return m_pOwner = owner, true; }
  HRESULT AttribChanged(DWORD) override { return S_OK; }
  HRESULT AudioStart(sapitts::QWORD) override { return m_pOwner ? S_OK : E_FAIL; }
  HRESULT AudioStop(sapitts::QWORD) override { return m_pOwner ? S_OK : E_FAIL; }
  HRESULT Visual(sapitts::QWORD, char, char, DWORD, void*) override { return S_OK; }

 private:
  CSapiTTS* m_pOwner = nullptr;
};

// Only TextDataDone and WordPosition reach the device; the other two just check that there is an
// owner.
class CSapiTTSBufNotifySink final : public sapitts::ITTSBufNotifySink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  bool Register(CSapiTTS* owner) { return m_pOwner = owner, true; }
  HRESULT TextDataDone(sapitts::QWORD, DWORD) override;
  HRESULT TextDataStarted(sapitts::QWORD) override { return m_pOwner ? S_OK : E_FAIL; }
  // Does nothing with the mark. Marks that reach the device come through CSapiIAudioDest::BookMark
  // instead.
  HRESULT BookMark(sapitts::QWORD, DWORD) override { return m_pOwner ? S_OK : E_FAIL; }
  HRESULT WordPosition(sapitts::QWORD, DWORD byteOffset) override;

 private:
  CSapiTTS* m_pOwner = nullptr;
};

class CSapiTTSEvent : public TEvent<CSapiTTSEvent> {
 public:
  // Describe tests for the range from the first to the last of these, so a type added outside it
  // would be shown as unknown.
  enum Type { kCommandComplete = 1, kOperationComplete = 2, kListenComplete = 3 };
  // Leaves the result false and the type 0, which is none of the enum's values and is described as
  // "Unknown type 0".
  CSapiTTSEvent() = default;
  CSapiTTSEvent(bool result, int type) : m_bResult(result), m_iType(type) {}
  bool CopyFrom(const CSapiTTSEvent& other) override;
  bool Describe(char* text, int size, int* needed) const override;
  bool Result() const { return m_bResult; }
  int Type() const { return m_iType; }

 private:
  bool m_bResult = false;
  int m_iType = 0;
};

// Notes each read of the audio stream on the device, through OnStreamRead.
class CSapiTTSStreamMonitor : public CStreamMonitor {
 public:
  explicit CSapiTTSStreamMonitor(CSapiTTS& owner) : m_Owner(owner) {}
  bool AfterRead(bool ok) override;

 private:
  // A reference, so the device must outlive the monitor.
  CSapiTTS& m_Owner;
};

// Holds no state: opening accepts whatever stream it is given, and closing has nothing to release.
class CSapiTTSStreamHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};
