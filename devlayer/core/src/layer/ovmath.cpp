/*
 * Computes the greatest common divisor of two integers with shifts and subtraction only, and
 * derives the least common multiple from it.
 */
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "velim/ovglobal.h"

// Stein's algorithm: common powers of two out, then halving and subtraction.
int GreatestCommonDivisor(int a, int b) {
  // Widened first, because the absolute value of the smallest int does not fit an int.
  uint32_t u = static_cast<uint32_t>(std::abs(static_cast<int64_t>(a)));
  uint32_t v = static_cast<uint32_t>(std::abs(static_cast<int64_t>(b)));
  if (u == 0) return static_cast<int>(v);
  if (v == 0) return static_cast<int>(u);
  int shift = 0;
  while (((u | v) & 1) == 0) {
    u >>= 1;
    v >>= 1;
    ++shift;
  }
  while ((u & 1) == 0) u >>= 1;
  do {
    while ((v & 1) == 0) v >>= 1;
    if (u > v) std::swap(u, v);
    // Both are odd here, so the difference is even and gets halved again. For 12 and 18 the loop
    // ends with u at 3, and the shift of 1 gives 6.
    v -= u;
  } while (v != 0);
  return static_cast<int>(u << shift);
}

int LeastCommonMultiple(int a, int b) {
  int gcd = GreatestCommonDivisor(a, b);
  // Zero only when both arguments are 0; returning here avoids dividing by it.
  if (gcd == 0) return 0;
  return static_cast<int>(static_cast<int64_t>(a) / gcd * b);
}
