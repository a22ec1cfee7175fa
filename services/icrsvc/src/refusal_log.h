// Log lines about refused input, at most a few a second: a flood of bad
// messages must not roll the service's earlier log away. What is held back
// is counted in one line when the next second's lines begin.
#pragma once
#include "comobject/log_file.h"
#include "platform/wintypes.h"

class RefusalLog {
 public:
  explicit RefusalLog(CLogFile& log) : log_(log) {}
  void Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  static constexpr unsigned kLinesPerSecond = 10;
  CLogFile& log_;
  ULONGLONG windowStart_ = 0;
  unsigned inWindow_ = 0;
  unsigned long heldBack_ = 0;
};
