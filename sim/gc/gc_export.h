// What the export files of the GlobalCall library share: its error codes,
// the thread's last error and the lookups every request starts with.
#pragma once
#include "board/access.h"
#include "gc/gc_line.h"

namespace simboard::gclib {

constexpr int kErrBadLinedev = 0x0F;
constexpr int kErrBadCrn = 0x10;
constexpr int kErrBadParm = 0x21;
constexpr int kErrUnsupported = 0x2F;
constexpr int kErrRefused = 0x32;
constexpr int kErrNoInfo = 0x34;
constexpr int kErrNotStarted = 0x48;

// Records 'error' as the thread's last error; -1.
int Fail(int error);
// Clears the thread's last error; 0.
int Ok();

// Runs 'f' on the line device or the call under the board lock. 'f' returns
// 0, -1 for a refusal, or the library error to report.
template <class F>
int OnLine(long linedev, F f) {
  Access a;
  GcLine* line = GcLineByHandle(linedev);
  if (!line) return Fail(kErrBadLinedev);
  int r = f(*line, a);
  return r == 0 ? Ok() : Fail(r > 0 ? r : kErrRefused);
}

template <class F>
int OnCall(long crn, F f) {
  Access a;
  GcLine* line = GcLineByCrn(crn);
  if (!line) return Fail(kErrBadCrn);
  int r = f(*line, a);
  return r == 0 ? Ok() : Fail(r > 0 ? r : kErrRefused);
}

}  // namespace simboard::gclib
