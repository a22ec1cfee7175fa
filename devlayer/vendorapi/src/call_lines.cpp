// Entry, result and failure lines of the wrappers.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/error.h"
#include "vendor/voice.h"
#include "vendorapi/lines.h"
#include "wrapper_support.h"

namespace {

// A failed voice file call other than the file error query itself.
bool IsFileCall(const char* fmt) { return std::strstr(fmt, "dx_file") && !std::strstr(fmt, "dx_fileerrno"); }

void NotFound(LOGWRITEF w, const char* why, const char* fmt, va_list ap) {
  // The caller starts and ends ap; it is used up here and cannot be formatted a second time.
  std::string line = VendorPrintfV(fmt, ap);
  w("@X %s : %s\n", line.c_str(), why);
  // Set after the line is written, so that nothing the writer does can replace the code the
  // wrapper's caller will read.
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace

void AppendText(std::string& line, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Only the new part is formatted, so percent signs already in the line stay plain text.
  line += VendorPrintfV(fmt, ap);
  va_end(ap);
}

void TraceOnEntry(LOGWRITEF w, const char* fmt, ...) {
  // Tested before any formatting, so a suppressed line costs no text building.
  if (!IsLogOnEntry() || WritesNothing(w)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  w("@O %s ON ENTRY\n", line.c_str());
}

void TraceResult(LOGWRITEF w, long status, const char* fmt, ...) {
  // With result lines off, only a negative status is written, and only if LogErrors() answers
  // non-zero; the hook is not asked in any other case.
  if ((!IsLogExit() && (status >= 0 || !LogErrors())) || WritesNothing(w)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  if (status >= 0) {
    w("@D %s\n", line.c_str());
    return;
  }
  // The test looks at the format, not the finished line, so an argument that happens to contain
  // "dx_file" does not add the error number.
  if (IsFileCall(fmt)) AppendText(line, ", errno=%d", dx_fileerrno());
  w("@X %s\n", line.c_str());
}

void TraceBoolResult(LOGWRITEF w, long value, unsigned error, const char* fmt, ...) {
  // A zero value is written even with result lines off, and unlike in TraceResult the LogErrors
  // hook has no say.
  if ((!IsLogExit() && value != 0) || WritesNothing(w)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  if (value != 0)
    w("@D %s\n", line.c_str());
  else
    w("@X %s (Error #%d)\n", line.c_str(), static_cast<int>(error));
}

void TracePtrResult(LOGWRITEF w, const void* value, unsigned error, const char* fmt, ...) {
  // The same rule as for truth values, with null as the failure.
  if ((!IsLogExit() && value) || WritesNothing(w)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  if (value)
    w("@D %s\n", line.c_str());
  else
    w("@X %s (Error #%d)\n", line.c_str(), static_cast<int>(error));
}

void TraceVoidResult(LOGWRITEF w, const char* fmt, ...) {
  // There is no result to judge, so the flag alone decides and no "@X" form exists.
  if (!IsLogExit() || WritesNothing(w)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  w("@D %s\n", line.c_str());
}

void TraceDllNotFound(LOGWRITEF w, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  NotFound(w, "DLL containing this function not found", fmt, ap);
  va_end(ap);
}

void TraceFunctionNotFound(LOGWRITEF w, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  NotFound(w, "This function was not found in the DLL", fmt, ap);
  va_end(ap);
}

// Neither the flag word nor WritesNothing is consulted, and the last error is left alone.
void TraceException(LOGWRITEF w, const char* member) { w("EXCEPTION THROWN BY %s\n", member); }

void TraceNotFound(LOGWRITEF w, const void* row, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // One entry point for both reasons: a null row reports the missing library, any other value the
  // missing function.
  NotFound(w, row ? "This function was not found in the DLL" : "DLL containing this function not found", fmt, ap);
  va_end(ap);
}
