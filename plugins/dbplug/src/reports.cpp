/*
 * Turns failures into log lines and hands back a code, so a caller can report and return in one
 * statement. The reporters format the caller's text with FormatMessage, add what is known about
 * the failure and pass the line to LogLine; library exceptions also go to the console. COM
 * failures come back as kComError, while the HRESULT and its text go to the log, followed by the
 * thread's error details.
 */
#include "reports.h"

#include <cstdarg>

#include "com/errorinfo.h"
#include "name_tables.h"
#include "platform/text.h"
#include "registry.h"
#include "runtime_link.h"

namespace dbp {

// The limit covers the caller's text alone; the prefix a reporter adds comes on top. A text of
// 1,500 characters loses its last 477. Starting and ending ap is up to the caller.
std::u16string FormatMessage(const char16_t* fmt, va_list ap) {
  std::u16string m = plat::FormatWV(fmt, ap);
  if (m.size() > 1023) {
    LogLine(u"@E The following line exceeded the buffer size, and has been truncated");
    m.resize(1023);
  }
  return m;
}

namespace {

// The name is empty until CADO::Init has run, and a failure can be reported before that.
std::u16string NameOrUnnamed(const CADO* obj) {
  return obj->name().empty() ? std::u16string(u"<Unnamed>") : obj->name();
}

std::u16string ExceptionText(const std::exception& e) { return plat::AnsiToU16(e.what()); }

}  // namespace

std::u16string HResultText(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char16_t* text;
  };
  static const Known kKnown[] = {
      {E_FAIL, u"Unspecified error"},
      {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
      {E_INVALIDARG, u"The parameter is incorrect."},
      {E_NOTIMPL, u"Not implemented"},
      {E_POINTER, u"Invalid pointer"},
      {E_NOINTERFACE, u"No such interface supported"},
      {MakeHResult(0x80040E38), u"Row cannot be located for updating."},
  };
  // The table is asked first and the ADO error names second; a code neither knows ends as the
  // unknown marker.
  for (const Known& k : kKnown)
    if (k.hr == hr) return k.text;
  if (const char16_t* name = AdoErrorName(hr)) return name;
  return u"<UNKNOWN>";
}

int ReportError(const CADO* obj, int code, const char16_t* label, const char16_t* fmt, ...) {
  // Success passes through unlogged, so a result code can be handed in without testing it first.
  if (code == kOk) return kOk;
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  // The finished message goes in as an argument, not as part of the format, so percent signs in it
  // are not interpreted again.
  LogLine(plat::FormatW(u"@E %s '%s' : %s : dbplug Error %d : %s", obj->TypeName(), label, NameOrUnnamed(obj).c_str(),
                        code, m.c_str()));
  return code;
}

int ReportComError(CADO* obj, HRESULT hr, const char16_t* label, const char16_t* fmt, ...) {
  // FAILED is false for S_FALSE as well as S_OK, so both return kOk here.
  if (!FAILED(hr)) return kOk;
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  LogLine(plat::FormatW(u"@E %s '%s' : %s : COM Error 0x%x(%s) : %s", obj->TypeName(), label,
                        NameOrUnnamed(obj).c_str(), static_cast<unsigned>(hr), HResultText(hr).c_str(), m.c_str()));
  // The thread's error object is read first, because the COM calls that read the errors collection
  // may replace it.
  DumpErrorInfo();
  obj->LogErrorsCollection();
  return kComError;
}

int ReportLibraryException(const CADO* obj, const std::exception& e, const char16_t* label, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  std::u16string x = ExceptionText(e);
  LogLine(plat::FormatW(u"@E %s '%s' : %s : STL Exception '%s' : %s", obj->TypeName(), label,
                        NameOrUnnamed(obj).c_str(), x.c_str(), m.c_str()));
  ConsoleLine(plat::FormatW(u"@E %s : STL Exception '%s' : %s", label, x.c_str(), m.c_str()));
  return kLibraryException;
}

// Has no test for kOk, unlike ReportError: it logs whatever it is given, so call it only on a
// failure.
int ReportPlainError(int code, const char16_t* label, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  LogLine(plat::FormatW(u"@E %s : %s", label, m.c_str()));
  return code;
}

int ReportPlainComError(HRESULT hr, const char16_t* label, const char16_t* fmt, ...) {
  if (!FAILED(hr)) return kOk;
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  LogLine(plat::FormatW(u"@E %s : COM Error 0x%x(%s) : %s", label, static_cast<unsigned>(hr), HResultText(hr).c_str(),
                        m.c_str()));
  DumpErrorInfo();
  return kComError;
}

int ReportPlainLibraryException(const std::exception& e, const char16_t* label, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  std::u16string line = plat::FormatW(u"@E %s : STL Exception '%s' : %s", label, ExceptionText(e).c_str(), m.c_str());
  LogLine(line);
  ConsoleLine(line);
  return kLibraryException;
}

void DumpErrorInfo() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo passes ownership to the caller and clears the thread's error object, so a second
  // call for the same failure finds nothing.
  if (GetErrorInfo(0, &info) != S_OK || !info) return;
  com::Bstr s;
  if (SUCCEEDED(info->GetSource(s.Put()))) LogLine(u"\t\tSource = " + std::u16string(s.View()));
  if (SUCCEEDED(info->GetDescription(s.Put()))) LogLine(u"\t\tDescription = " + std::u16string(s.View()));
  if (SUCCEEDED(info->GetHelpFile(s.Put()))) LogLine(u"\t\tHelpFile = " + std::u16string(s.View()));
  DWORD ctx = 0;
  if (SUCCEEDED(info->GetHelpContext(&ctx))) LogLine(plat::FormatW(u"\t\tHelpFileContext = %d", static_cast<int>(ctx)));
  info->Release();
}

// Reads each field on its own: a failed getter costs just that line and leaves the matching member
// of keep as it was.
void DumpAdoError(dal::Error* e, dal::ErrorRecord* keep) {
  long n = 0;
  com::Bstr s;
  if (SUCCEEDED(e->get_Number(&n))) {
    // Failure codes are negative as a long; the cast prints -1 as 0xffffffff.
    LogLine(plat::FormatW(u"\t\tNumber = 0x%x", static_cast<unsigned>(n)));
    if (keep) keep->number = n;
  }
  if (SUCCEEDED(e->get_Source(s.Put()))) {
    LogLine(u"\t\tSource = " + std::u16string(s.View()));
    if (keep) keep->source = s.View();
  }
  if (SUCCEEDED(e->get_Description(s.Put()))) {
    LogLine(u"\t\tDescription = " + std::u16string(s.View()));
    if (keep) keep->description = s.View();
  }
  if (SUCCEEDED(e->get_HelpFile(s.Put()))) {
    LogLine(u"\t\tHelpFile = " + std::u16string(s.View()));
    if (keep) keep->helpFile = s.View();
  }
  if (SUCCEEDED(e->get_HelpContext(&n))) {
    LogLine(plat::FormatW(u"\t\tHelpFileContext = %d", static_cast<int>(n)));
    if (keep) keep->helpContext = n;
  }
  if (SUCCEEDED(e->get_SQLState(s.Put()))) {
    LogLine(u"\t\tSQL State = " + std::u16string(s.View()));
    if (keep) keep->sqlState = s.View();
  }
  if (SUCCEEDED(e->get_NativeError(&n))) {
    LogLine(plat::FormatW(u"\t\tNativeError = %d", static_cast<int>(n)));
    if (keep) keep->nativeError = n;
  }
}

}  // namespace dbp
