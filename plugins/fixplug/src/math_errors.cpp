#include "math_errors.h"

#include <cerrno>
#include <cfenv>
#include <cstdio>

namespace fixplug {

void ClearMathError() {
  errno = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Underflow counts only when the library says the result is out of range:
// the flag alone is also raised by exact tiny results.
MathError TakeMathError() {
  int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  int err = errno;
  if ((raised & FE_INVALID) || err == EDOM) return kDomain;
  if (raised & FE_DIVBYZERO) return kSingularity;
  if (raised & FE_OVERFLOW) return kOverflow;
  if ((raised & FE_UNDERFLOW) && err == ERANGE) return kUnderflow;
  return kNoMathError;
}

const char* MathErrorText(int kind, char* buffer, int size) {
  static const char* const kTexts[] = {
      nullptr,
      "Input value out of range",
      "Argument singularity",
      "Overflow",
      "Underflow",
      "Total loss of significance",
      "Partial loss of significance",
  };
  if (kind >= kDomain && kind <= kPartialLoss) return kTexts[kind];
  std::snprintf(buffer, static_cast<std::size_t>(size), "?%d", kind);
  return buffer;
}

}  // namespace fixplug
