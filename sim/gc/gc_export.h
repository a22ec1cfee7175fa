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

// Runs 'f' on the line 'find' gives for 'key' under the board lock ('missing'
// without one). 'f' returns 0, -1 for a refusal, or the library error.
template <class F>
int OnFound(GcLine* (*find)(long), long key, int missing, F f) {
  Access a;
  GcLine* line = find(key);
  if (!line) return Fail(missing);
  int r = f(*line, a);
  return r == 0 ? Ok() : Fail(r > 0 ? r : kErrRefused);
}

// 'f' on the line device, or on the line of the call.
template <class F>
int OnLine(long linedev, F f) {
  return OnFound(GcLineByHandle, linedev, kErrBadLinedev, f);
}
template <class F>
int OnCall(long crn, F f) {
  return OnFound(GcLineByCrn, crn, kErrBadCrn, f);
}

}  // namespace simboard::gclib
