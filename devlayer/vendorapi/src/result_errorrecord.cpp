// Result lines that read an error record of the failing library on a -1:
// the device-management and the conferencing libraries.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/text.h"
#include "vendor/cnf.h"
#include "vendor/devmgmt.h"
#include "vendorapi/results.h"
#include "vendorapi/texts.h"

namespace {

// The record's query, its name in a format (no line for its own failure) and
// the suffix it makes; Ask gives false when the query failed.
struct ErrorRecordKind {
  const char* query;
  const char* noValue;
  bool (*ask)(std::string* suffix);
};

void ErrorRecordLine(LOGWRITEF w, long result, const ErrorRecordKind& kind, const char* fmt, va_list ap) {
  std::string suffix;
  const bool explain = result == -1 && LogErrors();
  if (explain) {
    if (std::strstr(fmt, kind.query)) return;
    if (!kind.ask(&suffix)) w("%s", kind.noValue);
  }
  if (!explain && !IsLogExit()) return;
  std::string line = VendorPrintfV(fmt, ap);
  line += suffix;
  w(result < 0 ? "@X %s\n" : "@D %s\n", line.c_str());
}

bool AskDevice(std::string* suffix) {
  DEV_ERRINFO info{};
  if (dev_ErrorInfo(&info) == -1) return false;
  info.ErrMsg[DEV_ERRMSG_SIZE - 1] = '\0';
  *suffix = plat::Printf(", error 0x%x, suberror 0x%x, msg %s", info.ErrValue, info.SubErrValue, info.ErrMsg);
  return true;
}

bool AskConference(std::string* suffix) {
  CNF_ERROR_INFO info{};
  if (cnf_GetErrorInfo(&info) == -1) return false;
  const char* text = info.szErrorString ? SafeStr(info.szErrorString) : "Error info unavailable";
  const char* more = info.szAdditionalInfo ? SafeStr(info.szAdditionalInfo) : "";
  *suffix = plat::Printf(", error 0x%x, %s %s", info.unErrorCode, text, more);
  return true;
}

const ErrorRecordKind kDevice{"dev_ErrorInfo", "No ErrorValue (dev_ErrorInfo failed)\n", &AskDevice};
const ErrorRecordKind kConference{"cnf_GetErrorInfo", "No ErrorValue (cnf_GetErrorInfo failed)\n", &AskConference};

}  // namespace

void TraceDevResult(LOGWRITEF w, long result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  ErrorRecordLine(w, result, kDevice, fmt, ap);
  va_end(ap);
}

void TraceCnfResult(LOGWRITEF w, long result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  ErrorRecordLine(w, result, kConference, fmt, ap);
  va_end(ap);
}
