// The converter hook: the engine's own format passes through; others need
// the installed factory.
#include <mutex>

#include "sapi/tts/types.h"

namespace sapi {
namespace {

// Picks a converter for one utterance, trying the built-in pass-through before the installed
// factory. g_lock guards g_factory and stays held while the factory runs, so a factory must not
// call InstallConverterFactory.
std::mutex g_lock;
ConverterFactory g_factory;

class PassThrough : public AudioConverter {
 public:
  bool Convert(const int16_t* samples, std::size_t count, std::vector<uint8_t>* out) override {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    out->assign(bytes, bytes + count * sizeof(int16_t));
    return true;
  }
};

}  // namespace

void InstallConverterFactory(ConverterFactory factory) {
  std::lock_guard guard(g_lock);
  g_factory = std::move(factory);
}

std::unique_ptr<AudioConverter> MakeConverter(int fromRate, const WaveFormatEx& to) {
  // With an engine rate of 22050, 16-bit mono PCM at 22050 passes through; at 8000 it goes to the
  // factory.
  if (to.wFormatTag == kWaveFormatPcm && to.wBitsPerSample == 16 && to.nChannels == 1 &&
      to.nSamplesPerSec == static_cast<uint32_t>(fromRate))
    return std::make_unique<PassThrough>();
  std::lock_guard guard(g_lock);
  return g_factory ? g_factory(fromRate, to) : nullptr;
}

}  // namespace sapi
