/*
 * Opens a window with the first call and a new one with the first call at least 1000 ms later; ten
 * lines pass in each window and the rest are counted.
 */
#include "refusal_log.h"

#include "platform/process.h"

#include <cstdarg>

void RefusalLog::Print(const char* fmt, ...) {
  ULONGLONG now = GetTickCount64();
  if (windowStart_ == 0 || now - windowStart_ >= 1000) {
    windowStart_ = now;
    inWindow_ = 0;
    if (heldBack_ > 0) log_.Print("@E %lu more refused messages not logged\n", heldBack_);
    heldBack_ = 0;
  }
  if (inWindow_ == kLinesPerSecond) {
    ++heldBack_;
    return;
  }
  ++inWindow_;
  va_list ap;
  va_start(ap, fmt);
  log_.VPrint(fmt, ap);
  va_end(ap);
}
