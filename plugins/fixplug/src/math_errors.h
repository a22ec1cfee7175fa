// Errors of the C library's mathematical functions, found per call: the
// floating-point exceptions and errno a call leaves behind, sorted into the
// kinds the plug-in reports.
#pragma once

namespace fixplug {

enum MathError {
  kNoMathError = 0,
  kDomain = 1,
  kSingularity = 2,
  kOverflow = 3,
  kUnderflow = 4,
  kTotalLoss = 5,
  kPartialLoss = 6,
};

// Clears the exception flags and errno before a call.
void ClearMathError();
// The error the call since ClearMathError met, if any.
MathError TakeMathError();
// "Input value out of range" and the other texts of the log line.
const char* MathErrorText(int kind, char* buffer, int size);

}  // namespace fixplug
