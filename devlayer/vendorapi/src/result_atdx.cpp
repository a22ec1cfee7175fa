// Result lines with the device's last error.
#include <cstdarg>

#include "vendor/srl.h"
#include "vendorapi/results.h"
#include "vendorapi/texts.h"

namespace {

// Writes a call's result line and, for a failed call with error logging on, adds the device's last
// error and its message.
void AtdxLine(LOGWRITEF w, bool failed, long dev, const char* fmt, va_list ap) {
  long error = 0;
  if (failed && LogErrors()) error = ATDV_LASTERR(dev);
  // A failed call is still written under error logging when the device reports error 0; other
  // lines without an error need exit logging.
  if (!error && !IsLogExit() && (!failed || !LogErrors())) return;
  std::string line = VendorPrintfV(fmt, ap);
  if (error) AppendText(line, " ATDV_LASTERR(%d)=%ld %s", static_cast<int>(dev), error, SafeStr(ATDV_ERRMSGP(dev)));
  w(error || failed ? "@X %s\n" : "@D %s\n", line.c_str());
}

}  // namespace

void TraceAtdxResult(LOGWRITEF w, long result, long dev, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  AtdxLine(w, result < 0, dev, fmt, ap);
  va_end(ap);
}

void TraceAtdxPtrResult(LOGWRITEF w, const void* result, long dev, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  AtdxLine(w, result == nullptr, dev, fmt, ap);
  va_end(ap);
}
