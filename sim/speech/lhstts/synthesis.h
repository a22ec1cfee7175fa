// Speech from text through espeak-ng, resampled and coded as the engine's
// output format asks. espeak-ng keeps one synthesiser per process: every
// synthesis runs under one lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lhsim {

struct Voice {
  std::string name = "en-us";  // an espeak-ng voice, with "+variant" when given
  int rate = 5;                // 1 to 9
  int volume = 5;              // 1 to 9
  int pitch = 5;               // 1 to 9
};

// The espeak-ng voice for a language and voice given by name or index; empty
// for a language the engine does not know.
std::string VoiceName(uint16_t languageIndex, const char* language, uint16_t voiceIndex, const char* voice);

// 16-bit samples at 22,050 per second; false when espeak-ng failed or
// 'stop' was set on the way.
bool Synthesize(const std::string& utf8Text, const Voice& voice, const std::atomic<bool>& stop,
                std::vector<int16_t>* samples);
constexpr int kSynthesisRate = 22050;

// Samples at 'toRate' from samples at 'fromRate' (a windowed-sinc low-pass
// when the rate drops).
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int fromRate, int toRate);

// The output coding's bytes: little-endian 16-bit, mu-law or A-law.
std::vector<uint8_t> Encode(const std::vector<int16_t>& samples, uint16_t outputType);

}  // namespace lhsim
