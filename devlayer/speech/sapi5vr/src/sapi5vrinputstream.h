// CSapi5VRInputStream: the stream the recogniser reads the caller's audio
// from. The device owns it: Release only counts down; the device detaches it
// and deletes it when it closes.
#pragma once
#include <atomic>
#include <mutex>

#include "sapi/asr/sapi_asr.h"
#include "velim/dataformat.h"

class CSapi5VR;

class CSapi5VRInputStream : public ISpStreamFormat {
 public:
  explicit CSapi5VRInputStream(const CDataFormat& format);
  virtual ~CSapi5VRInputStream();

  void Attach(CSapi5VR* device) { m_pDevice = device; }
  void Detach() { m_pDevice = nullptr; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++m_lRefs; }
  ULONG Release() override { return --m_lRefs; }
  HRESULT Read(void* data, ULONG size, ULONG* read) override;
  // Writing, resizing and copying answer S_FALSE, which still passes SUCCEEDED; region locks and
  // Stat return real error codes instead.
  HRESULT Write(const void*, ULONG, ULONG*) override { return S_FALSE; }
  HRESULT Seek(std::int64_t move, DWORD origin, ULONGLONG* position) override;
  HRESULT SetSize(ULONGLONG) override { return S_FALSE; }
  HRESULT CopyTo(ISpStreamFormat*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return S_FALSE; }
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(void*, DWORD) override { return STG_E_ACCESSDENIED; }
  HRESULT Clone(ISpStreamFormat** out) override;
  HRESULT GetFormat(GUID* formatId, SpWaveFormatEx** format) override;

 private:
  // Starts at one, the reference of whoever constructs the stream.
  std::atomic<ULONG> m_lRefs{1};
  // Null before Attach and after Detach. Atomic, so one thread can set or clear it while another
  // loads it.
  std::atomic<CSapi5VR*> m_pDevice{nullptr};
  // An own copy, deleted in the destructor. It stays null if the allocation failed, which
  // GetFormat answers with SPERR_UNINITIALIZED.
  CDataFormat* m_pFormat = nullptr;
  // Bytes delivered by Read since construction; Seek reports this count but doesn't change it.
  ULONGLONG m_ullPosition = 0;
  // Held in GetFormat while the wave format is taken from m_pFormat.
  std::mutex m_Lock;
};
