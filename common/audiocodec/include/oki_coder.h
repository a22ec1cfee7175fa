// The one 4-bit OKI (Dialogic) ADPCM coder of the system, decoding as
// sox -t vox does: the predictor runs in 16-bit units with its low four bits
// clear (12-bit precision), the steps being the OKI table times 16.
//
// Decode and Encode are inline so that a loop over a block can hold the coder
// in a local copy, kept in registers, and store it back after the loop.
#pragma once
#include <algorithm>
#include <array>

#include "oki_adpcm.h"

namespace oki {

struct Coder {
  int predictor = 0;   // the last sample, 16-bit
  int index = 0;       // into kStepSize
};

inline constexpr int kSign = 8, kMagnitude = 7;

// All the coder needs of a step index, in one row read once a sample: the
// encoder's thresholds (the step, times 16 as the predictor runs in 16-bit
// units, then twice and four times that), the predictor's move for each
// magnitude before its sign ((step x (2m + 1)) / 8 with the low four bits
// cleared) and the next step index.
struct StepRow {
  int step, twice, fourfold;
  int delta[8];
  int next[8];
};

inline constexpr auto kStepRows = [] {
  std::array<StepRow, kStepCount> rows{};
  for (int i = 0; i < kStepCount; ++i) {
    StepRow& r = rows[i];
    r.step = kStepSize[i] * 16;
    r.twice = 2 * r.step;
    r.fourfold = 4 * r.step;
    for (int m = 0; m <= kMagnitude; ++m) {
      r.delta[m] = ((r.step * (2 * m + 1)) >> 3) & ~15;
      r.next[m] = std::clamp(i + kIndexChange[m], 0, kMaxStepIndex);
    }
  }
  return rows;
}();

// The predictor after a code.
inline int Follow(int predictor, const StepRow& r, int code) {
  const int d = r.delta[code & kMagnitude];
  return std::clamp(code & kSign ? predictor - d : predictor + d, -32768, 32767);
}

// Takes one code (the low four bits) and gives the next 16-bit sample. A
// run of decoding waits on the step index, which an add and a clamp give
// sooner than the row's load would.
inline int Decode(Coder& c, int code) {
  c.predictor = Follow(c.predictor, kStepRows[c.index], code);
  c.index = std::clamp(c.index + kIndexChange[code & kMagnitude], 0, kMaxStepIndex);
  return c.predictor;
}

// The code of a 16-bit sample (its distance from the prediction in quarter
// steps, at most 7); the coder then moves as the decoder does. A run of
// encoding waits on the predictor, so the index comes from the row read
// anyway.
inline int Encode(Coder& c, int sample) {
  const StepRow& r = kStepRows[c.index];
  int e = sample - c.predictor;
  int code = 0;
  if (e < 0) {
    code = kSign;
    e = -e;
  }
  // min(7, 4e / step) by successive approximation.
  e *= 4;
  if (e >= r.fourfold) code |= 4, e -= r.fourfold;
  if (e >= r.twice) code |= 2, e -= r.twice;
  if (e >= r.step) code |= 1;
  c.predictor = Follow(c.predictor, r, code);
  c.index = r.next[code & kMagnitude];
  return code;
}

}  // namespace oki
