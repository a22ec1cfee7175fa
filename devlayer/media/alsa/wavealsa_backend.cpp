// The ALSA back end: wave device id n is sound card n, the wave mapper is
// ALSA's "default" device. The device is opened non-blocking; a buffer the
// card cannot take or give yet is retried a little later. A machine without
// a sound card fails the open with the reason in the error text. Built as
// libvelimalsa, loaded by the wave driver on the first use of a sound card.
#include <alsa/asoundlib.h>

#include "wavealsa_api.h"

namespace {

constexpr unsigned kLatencyMicroseconds = 200000;

// Our error text carries ALSA's reason; its own messages would only repeat it.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

std::string PcmName(UINT id) { return id == WAVE_MAPPER ? "default" : "plughw:" + std::to_string(id); }

class CWaveAlsaBackend : public CWaveBackend {
 public:
  ~CWaveAlsaBackend() override {
    if (m_pPcm) snd_pcm_close(m_pPcm);
  }

  MMRESULT Open(UINT id, bool input, const WAVEFORMATEX& f, bool query,
                std::string* detail) override {
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.wBitsPerSample != 8 && f.wBitsPerSample != 16))
      return *detail = "the sound card takes 8 or 16-bit PCM only", WAVERR_BADFORMAT;
    if (id != WAVE_MAPPER && id > static_cast<UINT>(INT32_MAX))
      return *detail = "no wave device id is configured", MMSYSERR_BADDEVICEID;
    snd_lib_error_set_handler(&Quiet);
    const std::string name = PcmName(id);
    const char* side = input ? "record" : "play";
    int r = snd_pcm_open(&m_pPcm, name.c_str(), input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                         SND_PCM_NONBLOCK);
    if (r < 0) {
      m_pPcm = nullptr;
      *detail = "no sound card: ALSA cannot open \"" + name + "\" to " + side + ": " + snd_strerror(r);
      return MMSYSERR_BADDEVICEID;
    }
    r = snd_pcm_set_params(m_pPcm, f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                           SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels, f.nSamplesPerSec, 1,
                           kLatencyMicroseconds);
    if (r < 0 || query) {
      snd_pcm_close(m_pPcm);
      m_pPcm = nullptr;
    }
    if (r < 0) return *detail = std::string("ALSA refuses the format: ") + snd_strerror(r), WAVERR_BADFORMAT;
    m_iFrameBytes = f.nChannels * f.wBitsPerSample / 8;
    m_bInput = input;
    return MMSYSERR_NOERROR;
  }

  long Transfer(char* data, long n, std::string* detail) override {
    const snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(n / m_iFrameBytes);
    snd_pcm_sframes_t r = m_bInput ? snd_pcm_readi(m_pPcm, data, frames) : snd_pcm_writei(m_pPcm, data, frames);
    if (r == -EAGAIN) return 0;
    if (r < 0 && snd_pcm_recover(m_pPcm, static_cast<int>(r), 1) == 0) return 0;
    if (r < 0) return *detail = std::string("ALSA: ") + snd_strerror(static_cast<int>(r)), -1;
    return static_cast<long>(r) * m_iFrameBytes;
  }

  UINT PaceMs(long) const override { return 0; }

  void Drop() override {
    snd_pcm_drop(m_pPcm);
    snd_pcm_prepare(m_pPcm);
  }

  // What the card still holds is played out before the device goes.
  bool Close(std::string*) override {
    if (!m_pPcm) return true;
    if (!m_bInput) {
      snd_pcm_nonblock(m_pPcm, 0);
      snd_pcm_drain(m_pPcm);
    }
    snd_pcm_close(m_pPcm);
    m_pPcm = nullptr;
    return true;
  }

 private:
  snd_pcm_t* m_pPcm = nullptr;
  int m_iFrameBytes = 1;
  bool m_bInput = false;
};

CWaveBackend* MakeBackend() { return new CWaveAlsaBackend; }

UINT DeviceCount() {
  UINT count = 0;
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) ++count;
  return count;
}

bool DeviceName(UINT id, std::string* name) {
  char* text = nullptr;
  if (id >= DeviceCount() || snd_card_get_name(static_cast<int>(id), &text) < 0) return false;
  *name = text;
  free(text);
  return true;
}

constexpr WaveAlsaApi kApi{MakeBackend, DeviceCount, DeviceName};

}  // namespace

const WaveAlsaApi* VelimWaveAlsaApi() { return &kApi; }
