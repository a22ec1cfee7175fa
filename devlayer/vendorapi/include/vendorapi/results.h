// Result writers that explain a failed call with the failing library's own
// error details. Each takes the wrapper's line writer, the result, the device
// or reference the details are asked for, and the call text.
#pragma once
#include "vendorapi/lines.h"

// Negative (or null) result: the device's last error and message,
// " ATDV_LASTERR(%d)=%ld %s"; "@X" with an error or a failure, else "@D".
void TraceAtdxResult(LOGWRITEF w, long result, long dev, const char* fmt, ...) VAPI_PRINTF(4, 5);
void TraceAtdxPtrResult(LOGWRITEF w, const void* result, long dev, const char* fmt, ...) VAPI_PRINTF(4, 5);
// Result -1: the device-management error record, ", error 0x%x, suberror 0x%x, msg %s".
void TraceDevResult(LOGWRITEF w, long result, const char* fmt, ...) VAPI_PRINTF(3, 4);
