// Reading termination tables.
#include "voice/termination.h"

#include <cctype>

namespace simboard {
namespace {

constexpr int kMaxTermEntries = 64;
// Bit 0 is 'D' and the digits follow in keypad order, so '1' is bit 1, '0' bit 10, '*' bit 11 and
// 'C' bit 15.
constexpr char kMaskDigits[] = "D1234567890*#ABC";  // bit i is kMaskDigits[i]

// A tp_length of 30 is 3000 ms, or 300 ms with TF_10MS.
int64_t TimeMs(const DV_TPT& e) { return static_cast<int64_t>(e.tp_length) * (e.tp_flags & TF_10MS ? 10 : 100); }

bool Add(const DV_TPT& e, Terminations* t) {
  switch (e.tp_termno) {
    case 0: return true;  // an unused entry
    case DX_MAXDTMF:
      t->maxDigits = e.tp_length;
      t->maxDigitsLevel = e.tp_flags & TF_LEVEL;
      return true;
    case DX_DIGMASK:
      // Several mask entries add up to one set of digits.
      t->digitMask |= e.tp_length;
      t->digitMaskLevel = e.tp_flags & TF_LEVEL;
      return true;
    case DX_DIGTYPE:
      // The high byte is the type and the low byte the character: 0x0135 gives type 1 and '5'. A
      // zero length adds nothing.
      if (e.tp_length) t->digitTypes.emplace_back(e.tp_length >> 8, static_cast<char>(e.tp_length & 0xFF));
      return true;
    case DX_MAXTIME: t->maxTimeMs = TimeMs(e); return true;
    case DX_IDDTIME:
      t->interDigitMs = TimeMs(e);
      t->interDigitFromStart = e.tp_flags & TF_FIRST;
      return true;
    case DX_MAXSIL: t->maxSilenceMs = TimeMs(e); return true;
    case DX_MAXNOSIL: t->maxNoSilenceMs = TimeMs(e); return true;
    case DX_LCOFF: t->loopDropMs = static_cast<int64_t>(e.tp_length) * 10; return true;
    case DX_TONE: t->tones.push_back({e.tp_length, e.tp_data == DX_TONEON}); return true;
    default: return false;
  }
}

}  // namespace

// Zero means unset for the digit count and the mask, but a time is unset only when negative: a
// time of 0 is a condition.
bool Terminations::Any() const {
  return maxDigits || digitMask || !digitTypes.empty() || maxTimeMs >= 0 || interDigitMs >= 0 ||
         maxSilenceMs >= 0 || maxNoSilenceMs >= 0 || loopDropMs >= 0 || !tones.empty();
}

// Conditions gather in a local copy, so *out is untouched when the table is refused.
bool ReadTerminations(const DV_TPT* table, Terminations* out) {
  Terminations t;
  const DV_TPT* e = table;
  for (int n = 0; e; ++n) {
    // Tested before the entry is read: 64 entries pass and a 65th is refused, which also stops
    // links that loop.
    if (n == kMaxTermEntries) return false;
    if (!Add(*e, &t)) return false;
    uint16_t type = e->tp_type & ~IO_UIO;
    if (type == IO_EOT) break;
    e = type == IO_LINK ? e->tp_nextp : e + 1;
  }
  *out = t;
  return true;
}

// Letters match in either case. The scan stops at the terminator, so a null character gives 0; '5'
// gives 1 << 5, or 32.
unsigned DigitMaskBit(char digit) {
  char d = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  for (unsigned i = 0; kMaskDigits[i]; ++i)
    if (kMaskDigits[i] == d) return 1u << i;
  return 0;
}

}  // namespace simboard
