// Telephone audio for the simulated recognisers' tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "g711.h"

namespace speechtest {

// Mu-law audio: silence, a tone as loud as speech, silence.
inline std::vector<uint8_t> Audio(int silenceMs, int speechMs, int afterMs) {
  std::vector<uint8_t> audio;
  for (int i = 0; i < silenceMs * 8; ++i) audio.push_back(g711::MuLawOf(0));
  for (int i = 0; i < speechMs * 8; ++i)
    audio.push_back(g711::MuLawOf(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 8000.0))));
  for (int i = 0; i < afterMs * 8; ++i) audio.push_back(g711::MuLawOf(0));
  return audio;
}

}  // namespace speechtest
