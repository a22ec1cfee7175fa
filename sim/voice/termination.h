// A termination table as the board reads it: the conditions that end a
// play, record, digit collection or tone. Lengths of time conditions are in
// 100 ms units (10 ms with TF_10MS); DX_LCOFF counts 10 ms units.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vendor/voice.h"

namespace simboard {

struct ToneCondition {
  int toneId;
  bool on;  // DX_TONEON: the tone starting ends the function; else its end
};

struct Terminations {
  int maxDigits = 0;            // DX_MAXDTMF
  bool maxDigitsLevel = false;  // digits already buffered count
  unsigned digitMask = 0;       // DX_DIGMASK
  bool digitMaskLevel = false;
  std::vector<std::pair<int, char>> digitTypes;  // DX_DIGTYPE: (type, character)
  // Times in milliseconds; -1 when the table does not ask for them.
  int64_t maxTimeMs = -1;       // DX_MAXTIME
  int64_t interDigitMs = -1;    // DX_IDDTIME
  bool interDigitFromStart = false;
  int64_t maxSilenceMs = -1;    // DX_MAXSIL
  int64_t maxNoSilenceMs = -1;  // DX_MAXNOSIL
  int64_t loopDropMs = -1;      // DX_LCOFF
  std::vector<ToneCondition> tones;  // DX_TONE

  bool Any() const;
};

// Reads a table (entries linked by IO_CONT and IO_LINK, ended by IO_EOT);
// a null table has no conditions. False (EDX_BADTPT) for an unknown
// condition, a pattern condition or a table without an end in 64 entries.
bool ReadTerminations(const DV_TPT* table, Terminations* out);

// The DX_DIGMASK bit of a digit character, 0 for none.
unsigned DigitMaskBit(char digit);

}  // namespace simboard
