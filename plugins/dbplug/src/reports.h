// Error lines of the plug-in: reporters that log a failure and return its
// code, the text of a failure code, and the dumps of error information.
#pragma once
#include <exception>
#include <string>

#include "com/hresult.h"
#include "dbaccess/dal.h"

namespace dbp {

class CADO;
struct ErrorRecord;

int ReportError(const CADO* obj, int code, const char16_t* label, const char16_t* fmt, ...);
int ReportComError(CADO* obj, HRESULT hr, const char16_t* label, const char16_t* fmt, ...);
int ReportLibraryException(const CADO* obj, const std::exception& e, const char16_t* label, const char16_t* fmt, ...);
int ReportPlainError(int code, const char16_t* label, const char16_t* fmt, ...);
int ReportPlainComError(HRESULT hr, const char16_t* label, const char16_t* fmt, ...);
int ReportPlainLibraryException(const std::exception& e, const char16_t* label, const char16_t* fmt, ...);

std::u16string HResultText(HRESULT hr);
void DumpErrorInfo();
// Logs one error of a connection's collection and, when given, keeps it.
void DumpAdoError(dal::Error* e, dal::ErrorRecord* keep);

// printf with the wide conventions into at most 1,023 characters; a longer
// text is cut after the line saying so has been logged.
std::u16string FormatMessage(const char16_t* fmt, va_list ap);

}  // namespace dbp
