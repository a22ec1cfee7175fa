// Writers of the call lines. Each takes the wrapper's line writer, decides
// from the flag word and the result whether a line is written, and formats
// the call text only when it is.
#pragma once
#include <string>

#include "vendorapi/trace.h"

#define VAPI_PRINTF(f, a) __attribute__((format(printf, f, a)))

// "@O %s ON ENTRY" when entry lines are on.
void TraceOnEntry(LOGWRITEF w, const char* fmt, ...) VAPI_PRINTF(2, 3);
// Status results, negative meaning failure: "@D %s", or "@X %s" for a failure
// (a failing voice file call gets ", errno=%d" of the file error number).
void TraceResult(LOGWRITEF w, long status, const char* fmt, ...) VAPI_PRINTF(3, 4);
// Truth-value and address results, zero meaning failure: "@D %s", or
// "@X %s (Error #%d)" with the last error the vendor call left.
void TraceBoolResult(LOGWRITEF w, long value, unsigned error, const char* fmt, ...) VAPI_PRINTF(4, 5);
void TracePtrResult(LOGWRITEF w, const void* value, unsigned error, const char* fmt, ...) VAPI_PRINTF(4, 5);
// Members without a result: "@D %s" when result lines are on.
void TraceVoidResult(LOGWRITEF w, const char* fmt, ...) VAPI_PRINTF(2, 3);

// Written whatever the flag word says; both then set last error 120.
void TraceDllNotFound(LOGWRITEF w, const char* fmt, ...) VAPI_PRINTF(2, 3);
void TraceFunctionNotFound(LOGWRITEF w, const char* fmt, ...) VAPI_PRINTF(2, 3);
// "EXCEPTION THROWN BY <member>".
void TraceException(LOGWRITEF w, const char* member);

// Appends to the text in 'line'.
void AppendText(std::string& line, const char* fmt, ...) VAPI_PRINTF(2, 3);
