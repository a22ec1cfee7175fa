// The device's side of the voice's output: the stream the voice writes
// into, the monitor on the buffered stream and the do-nothing handle.
#pragma once
#include <mutex>

#include "sapi/tts/sapi5.h"
#include "velim/dataformat.h"
#include "velim/stream.h"
#include "velim/streamhandle.h"

// Carries audio from the voice to the device and reports playback back to it. The voice calls
// Write on the output stream, which forwards to the attached device, while the monitor tells the
// device after each read where that read started. The device must detach itself from the stream
// before it goes away, since the voice may hold the stream longer.
class CSapi5TTS;

class CSapi5TTSOutputStream final : public sapitts::ISpStreamFormat {
 public:
  explicit CSapi5TTSOutputStream(const CDataFormat& format);
  bool IsValid() const { return m_bValid; }
  void Attach(CSapi5TTS* owner);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Read(void* data, ULONG size, ULONG* read) override;
  HRESULT Write(const void* data, ULONG size, ULONG* written) override;
  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
  HRESULT SetSize(ULONGLONG size) override;
  HRESULT CopyTo(IStream* to, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) override;
  HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) override;
  HRESULT Stat(sapitts::STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** out) override;
  HRESULT GetFormat(GUID* formatId, sapitts::WaveFormatEx** format) override;

 private:
  // Private, so the stream can be deleted only through Release.
  ~CSapi5TTSOutputStream() = default;

  com::RefCount m_Refs;
  std::mutex m_OwnerLock;  // the owner detaches while the voice writes
  // Read and changed under m_OwnerLock; null means detached, and Write and Commit then fail.
  CSapi5TTS* m_pOwner = nullptr;
  CDataFormat m_Format;
  bool m_bValid = true;
  // Bytes the device has accepted, as reported by Seek.
  ULONGLONG m_Position = 0;
  std::mutex m_FormatLock;
};

class CSapi5TTSStreamMonitor : public CStreamMonitor {
 public:
  CSapi5TTSStreamMonitor(CSapi5TTS& owner, CStream& stream);
  bool AfterRead(bool ok) override;

 private:
  // Neither object is owned. The device takes the monitor off the stream before it closes the
  // stream and deletes the monitor.
  CSapi5TTS& m_Owner;
  CStream& m_Stream;
};

class CSapi5TTSStreamHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};
