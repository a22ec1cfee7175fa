// Test speech: espeak-ng speaks a text, the device layer's converters make
// it 8 kHz mu-law telephone audio.
#pragma once
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "com/classreg.h"
#include "sapi/asr/sapi_asr.h"
#include "velim/dataformat.h"
#include "velim/waveformat.h"

namespace sapi5vrtest {

// The mu-law bytes of 'text' spoken by the en-us voice; empty on failure.
std::string SpokenMulaw(const std::string& text);
// 'ms' of mu-law silence.
std::string MulawSilence(int ms);

// Telephone audio handed out as it is asked for, then nothing.
class MemoryInput : public ISpStreamFormat {
 public:
  explicit MemoryInput(std::string audio) : audio_(std::move(audio)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_ISpStreamFormat || iid == IID_IUnknown) return *out = this, S_OK;
    return *out = nullptr, E_NOINTERFACE;
  }
  // The counts are fixed and Release deletes nothing: whoever created the object owns it and must
  // keep it alive while a reader still holds the pointer.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Read(void* data, ULONG size, ULONG* read) override {
    std::lock_guard l(lock_);
    // Clipped to what is left: with 100 bytes remaining, a request for 160 copies 100 and the next
    // one gets 0. The end shows only in the count, since the result stays S_OK.
    const size_t n = std::min<size_t>(size, audio_.size() - position_);
    std::memcpy(data, audio_.data() + position_, n);
    position_ += n;
    *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return S_FALSE; }
  HRESULT Seek(std::int64_t, DWORD, ULONGLONG*) override { return S_OK; }
  HRESULT SetSize(ULONGLONG) override { return S_FALSE; }
  HRESULT CopyTo(ISpStreamFormat*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return S_FALSE; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(void*, DWORD) override { return STG_E_ACCESSDENIED; }
  HRESULT Clone(ISpStreamFormat** out) override { return *out = nullptr, S_FALSE; }
  HRESULT GetFormat(GUID* id, SpWaveFormatEx** format) override {
    *id = SPDFID_WaveFormatEx;
    WAVEFORMATEX wf{};
    // On failure the id is already set, but the format pointer is left untouched.
    if (!CDataFormat(coding, rate, bits, 1).GetWaveFormat(&wf)) return E_FAIL;
    *format = static_cast<SpWaveFormatEx*>(CoTaskMemAlloc(sizeof(SpWaveFormatEx)));
    // The block comes from CoTaskMemAlloc and passes to the caller, who frees it with
    // CoTaskMemFree.
    std::memcpy(*format, &wf, sizeof wf);
    return S_OK;
  }
  // Takes the same lock as Read, so another thread can poll it. True means that the last byte was
  // handed out, not that the reader has finished with it; empty audio counts as drained from the
  // start.
  bool Drained() {
    std::lock_guard l(lock_);
    return position_ == audio_.size();
  }
  // These three only describe the audio in GetFormat; changing them converts nothing, so they must
  // match the bytes given to the constructor.
  CODING coding = CODING_Mulaw;
  long rate = 8000;
  int bits = 8;

 private:
  std::mutex lock_;
  std::string audio_;
  size_t position_ = 0;
};


}  // namespace sapi5vrtest
