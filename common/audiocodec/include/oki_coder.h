// The one 4-bit OKI (Dialogic) ADPCM coder of the system, decoding as
// sox -t vox does: the predictor runs in 16-bit units with its low four bits
// clear (12-bit precision), the steps being the OKI table times 16.
//
// Decode and Encode are inline so that a loop over a block can hold the coder
// in a local copy, kept in registers, and store it back after the loop.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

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

// The predictor after a move: it can pass only the bound on the side it
// moves to, so the two bounds are checked side by side rather than one
// after the other, which shortens the chain a run of samples waits on.
inline int Move(int predictor, int move) {
  const int to = predictor + move;
  const int up = to > 32767 ? 32767 : to, down = to < -32768 ? -32768 : to;
  return move >= 0 ? up : down;
}

// The predictor after a code.
inline int Follow(int predictor, const StepRow& r, int code) {
  const int d = r.delta[code & kMagnitude];
  return Move(predictor, code & kSign ? -d : d);
}

// The decoder's rows by step index: the predictor's move for each whole
// code (its sign applied), and the step index after both codes of a byte.
inline constexpr auto kMoves = [] {
  std::array<std::array<int, 16>, kStepCount> moves{};
  for (int i = 0; i < kStepCount; ++i)
    for (int code = 0; code < 16; ++code) {
      const int d = kStepRows[i].delta[code & kMagnitude];
      moves[i][code] = code & kSign ? -d : d;
    }
  return moves;
}();
inline constexpr auto kIndexAfterByte = [] {
  std::array<std::array<std::uint8_t, 256>, kStepCount> after{};
  for (int i = 0; i < kStepCount; ++i)
    for (int byte = 0; byte < 256; ++byte) {
      const int between = kStepRows[i].next[(byte >> 4) & kMagnitude];
      after[i][byte] = static_cast<std::uint8_t>(kStepRows[between].next[byte & kMagnitude]);
    }
  return after;
}();

// Takes one code (the low four bits) and gives the next 16-bit sample. A
// run of decoding waits on the step index, which an add and a clamp give
// sooner than the row's load would.
inline int Decode(Coder& c, int code) {
  c.predictor = Move(c.predictor, kMoves[c.index][code & 15]);
  c.index = std::clamp(c.index + kIndexChange[code & kMagnitude], 0, kMaxStepIndex);
  return c.predictor;
}

// Takes the two codes of a byte, the high one first, and gives their
// samples. A run of bytes waits on the step index, which one load a byte
// gives sooner than two adds and clamps would.
inline void DecodeByte(Coder& c, unsigned byte, int& first, int& second) {
  const int high = static_cast<int>(byte >> 4), low = static_cast<int>(byte & 15);
  const int between = std::clamp(c.index + kIndexChange[high & kMagnitude], 0, kMaxStepIndex);
  first = Move(c.predictor, kMoves[c.index][high]);
  second = Move(first, kMoves[between][low]);
  c.predictor = second;
  c.index = kIndexAfterByte[c.index][byte & 255];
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
