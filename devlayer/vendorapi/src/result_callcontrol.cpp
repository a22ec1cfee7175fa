// Result lines of the GlobalCall and ISDN libraries: the error values, result
// messages and cause values these libraries give for a failed call. Each
// detail query goes through its (quiet) wrapper; a line whose own member is
// the query is not written on failure, so no query calls itself.
#include <cstdarg>
#include <cstring>

#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendorapi/results.h"
#include "vendorapi/texts.h"

namespace {

// Writes result lines for call-control functions, adding the library's own error or cause text
// when a call failed and error logging is on. The format doubles as the name of the traced call:
// this test finds a query's name in it, and the line is dropped before that query would run for
// its own failure. The CRN variants first map the call reference to a line device, since cause
// values are asked by line.
bool Names(const char* fmt, const char* member) { return std::strstr(fmt, member) != nullptr; }

// The text a message query left at 'msg', or null.
const char* MessageAt(char* const* msg) {
  if (!Readable(msg, sizeof *msg)) return nullptr;
  char* text;
  std::memcpy(&text, msg, sizeof text);
  const char* safe = SafeStr(text);
  // SafeStr hands back another pointer when it replaces the text, so a changed pointer counts as
  // no message.
  return safe == text ? text : nullptr;
}

void PriCrnLine(LOGWRITEF w, long result, long crn, const char* fmt, va_list ap) {
  if (Names(fmt, "cc_CRN2LineDev")) return;
  int linedev = -1;
  const int mapped = cc_CRN2LineDev(crn, &linedev);
  std::string line;
  if (mapped < 0) {
    if (!LogErrors()) return;
    // The argument list can be walked only once; this path returns, so the expansion further down
    // never meets a used list.
    line = VendorPrintfV(fmt, ap);
    AppendText(line, " cc_CRN2LineDev(%d)=%d", static_cast<int>(crn), mapped);
    w("@D %s\n", line.c_str());
    return;
  }
  int cause = 0;
  if (result < 0 && LogErrors()) {
    if (Names(fmt, "cc_CauseValue")) return;
    cause = cc_CauseValue(linedev);
  }
  const bool haveCause = cause > 0;
  // A cause above 0 is written under error logging; without one the line needs exit logging, even
  // for a failed call.
  if (!(haveCause && LogErrors()) && !IsLogExit()) return;
  line = VendorPrintfV(fmt, ap);
  if (haveCause) {
    if (Names(fmt, "cc_ResultMsg")) return;
    char* msg = nullptr;
    cc_ResultMsg(linedev, cause, &msg);
    AppendText(line, ", cc_CauseValue(%d)=%d, %s", linedev, cause, SafeStr(msg));
  }
  w("@D %s\n", line.c_str());
}

}  // namespace

void TraceGcResult(LOGWRITEF w, long result, const char* fmt, ...) {
  int general = 0, library = 0;
  long libraryError = 0;
  if (result < 0 && LogErrors()) {
    if (Names(fmt, "gc_ErrorValue")) return;
    if (gc_ErrorValue(&general, &library, &libraryError) != 0) {
      w("No ErrorValue\n");
      // A non-zero value here lets the line pass the test below without exit logging.
      general = -1;
    }
  }
  if (!(LogErrors() && (general || libraryError)) && !IsLogExit()) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  // Details are added only for a library error; a general error alone leaves the line plain.
  if (libraryError) {
    if (Names(fmt, "gc_ResultMsg")) return;
    char* msg = nullptr;
    const char* text = gc_ResultMsg(library, libraryError, &msg) == 0 ? MessageAt(&msg) : nullptr;
    AppendText(line, ", lib %d gen_error 0x%x loc_error 0x%x, %s", library, static_cast<unsigned>(general),
               static_cast<unsigned>(libraryError), text ? text : "");
  }
  w(result < 0 ? "@X %s\n" : "@D %s\n", line.c_str());
}

void TraceGcParmResult(LOGWRITEF w, const void* parm, const char* fmt, ...) {
  if (!IsLogExit()) return;
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  w("@D %s\n", line.c_str());
  // Only five bytes are checked and copied, so only fields within them may be read from data.
  if (!IsLogStructs() || !parm || !Readable(parm, 5)) return;
  GC_PARM_DATA data;
  std::memcpy(&data, parm, 5);
  w("@S      Returned set_ID      = 0x%x\n", data.set_ID);
  w("@S      Returned parm_ID     = 0x%x\n", data.parm_ID);
  w("@S      Returned value_size  = %d\n", data.value_size);
}

void TraceGcResultMsg(LOGWRITEF, int libId, long resultCode, int status, char** msg) {
  // Written only when the query itself succeeded and was asked about a non-zero code.
  if (!IsLogExit() || status != 0 || resultCode == 0) return;
  if (const char* text = MessageAt(msg))
    WriteLine(LogWriter(), "@D ResultMsg(LibId=%d, ResCode=%d, Msg=%s)\n", libId, static_cast<int>(resultCode), text);
}

void TracePriCrnResult(LOGWRITEF w, long result, long crn, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  PriCrnLine(w, result, crn, fmt, ap);
  va_end(ap);
}

void DialAPITraceISDNCrnPtr(LOGWRITEF w, long result, const long* crn, const char* fmt, ...) {
  if (!Readable(crn, sizeof *crn)) {
    w("DialAPITraceISDNCrnPtr: bad pointer to CRN\n");
    return;
  }
  long value;
  std::memcpy(&value, crn, sizeof value);
  // A zero CRN gives no line, even for a failed call.
  if (value == 0) return;
  va_list ap;
  va_start(ap, fmt);
  PriCrnLine(w, result, value, fmt, ap);
  va_end(ap);
}
