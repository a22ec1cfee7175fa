// The telephony audio destination: keeps the wave format it is given, hands
// it to the audio object it wraps, and lets the engine reach that object.
#include <cstring>

#include "object.h"
#include "sapi/tts/sapi4.h"

namespace sapitts {
namespace {

// Puts a telephony format in front of another audio object. WaveFormatSet checks and stores a
// format, AudioObject passes the stored one to the object it wraps, and QueryInterface then
// answers the audio interfaces with that object's own pointers, so audio data does not pass
// through here. The format has to be set before AudioObject, the step that hands it on.
constexpr uint16_t kWaveFormatAlaw = 6, kWaveFormatMulaw = 7;

bool Supported(const sapi::WaveFormatEx& f) {
  const bool g711 = (f.wFormatTag == kWaveFormatAlaw || f.wFormatTag == kWaveFormatMulaw) &&
                    f.wBitsPerSample == 8;
  const bool pcm = f.wFormatTag == sapi::kWaveFormatPcm && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16);
  // Mono A-law at 8000 Hz and 8 bits passes; the same in stereo, or at 16 bits, is refused.
  return (g711 || pcm) && f.nChannels == 1 && f.nSamplesPerSec >= 4000;
}

class AudioDestTel final : public IAudioTel {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IAudio || iid == IID_IAudioDest) {
      if (!out) return E_POINTER;
      *out = nullptr;
      return inner_ ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    return Answer(iid, out, this, {{&IID_IUnknown, this}, {&IID_IAudioTel, this}});
  }
  SAPITTS_REFCOUNT

  HRESULT AudioObject(IUnknown* audio) override {
    if (!audio) return E_POINTER;
    com::ComPtr<IAudio> inner;
    HRESULT hr = audio->QueryInterface(IID_IAudio, inner.PutVoid());
    if (FAILED(hr)) return hr;
    if (haveFormat_) {
      SDATA d{&format_, sizeof format_};
      hr = inner->WaveFormatSet(d);
      if (FAILED(hr)) return hr;
    }
    // Kept only once the format is accepted, so a refusal leaves the previously wrapped object in
    // place.
    inner_ = com::ComPtr<IUnknown>(audio);
    return S_OK;
  }
  HRESULT WaveFormatSet(SDATA format) override {
    if (!format.pData || format.dwSize < sizeof(sapi::WaveFormatEx)) return E_INVALIDARG;
    sapi::WaveFormatEx f;
    // Copies just the 18-byte header; bytes after it are ignored.
    std::memcpy(&f, format.pData, sizeof f);
    if (!Supported(f)) return AUDERR_BADFORMAT;
    format_ = f;
    haveFormat_ = true;
    return S_OK;
  }

 private:
  com::ComPtr<IUnknown> inner_;
  sapi::WaveFormatEx format_{};
  bool haveFormat_ = false;
};

}  // namespace

HRESULT CreateAudioDestTel(REFIID iid, void** out) {
  auto t = com::ComPtr<IUnknown>::Attach(new AudioDestTel);
  return t->QueryInterface(iid, out);
}

}  // namespace sapitts
