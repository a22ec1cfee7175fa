// Result lines with the device's last error, and with the device-management
// error record.
#include <cstdarg>
#include <cstring>

#include "vendor/devmgmt.h"
#include "vendor/srl.h"
#include "vendorapi/results.h"
#include "vendorapi/texts.h"

namespace {

void AtdxLine(LOGWRITEF w, bool failed, long dev, const char* fmt, va_list ap) {
  long error = 0;
  if (failed && LogErrors()) error = ATDV_LASTERR(dev);
  if (!error && !IsLogExit() && (!failed || !LogErrors())) return;
  char line[kLineSize];
  FormatCallText(line, fmt, ap);
  if (error) AppendText(line, " ATDV_LASTERR(%d)=%ld %s", static_cast<int>(dev), error, SafeStr(ATDV_ERRMSGP(dev)));
  w(error || failed ? "@X %s\n" : "@D %s\n", line);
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

void TraceDevResult(LOGWRITEF w, long result, const char* fmt, ...) {
  DEV_ERRINFO info{};
  bool haveInfo = false;
  const bool explain = result == -1 && LogErrors();
  if (explain) {
    if (std::strstr(fmt, "dev_ErrorInfo")) return;
    haveInfo = dev_ErrorInfo(&info) != -1;
    if (!haveInfo) w("No ErrorValue (dev_ErrorInfo failed)\n");
  }
  if (!explain && !IsLogExit()) return;
  char line[kLineSize];
  va_list ap;
  va_start(ap, fmt);
  FormatCallText(line, fmt, ap);
  va_end(ap);
  if (haveInfo) {
    info.ErrMsg[DEV_ERRMSG_SIZE - 1] = '\0';
    AppendText(line, ", error 0x%x, suberror 0x%x, msg %s", info.ErrValue, info.SubErrValue, info.ErrMsg);
  }
  w(result < 0 ? "@X %s\n" : "@D %s\n", line);
}
