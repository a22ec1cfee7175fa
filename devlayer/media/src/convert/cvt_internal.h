// Helpers shared by the single-step converters.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include "velim/converter.h"
#include "velim/errors.h"

namespace cvt {

constexpr int kSame = -1;  // a field that must be equal in both formats

// What a step needs of its two formats; kSame for codings, channels and
// rate means equal in both. A rate of 0 is not compared.
struct Shape {
  int codingFrom, codingTo;
  int bitsFrom, bitsTo;
  int channelsFrom, channelsTo;
  int rate;
};

bool Fits(const CDataFormat& from, const CDataFormat& to, const Shape& shape);

// A new converter of class T in *out, or code 1 of source with the text.
template <class T>
bool CloneAs(CConverter** out, const char* source,
             const char* text = "Not enough memory to clone converter.") {
  *out = new (std::nothrow) T;
  if (*out) return true;
  ErrStore(source, __LINE__);
  return Err_(1, "%s", text), false;
}

inline int16_t Load16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void Store16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }

}  // namespace cvt
