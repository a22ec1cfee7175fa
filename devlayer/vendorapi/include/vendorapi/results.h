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

// Negative result: the GlobalCall error values and message,
// ", lib %d gen_error 0x%x loc_error 0x%x, %s".
void TraceGcResult(LOGWRITEF w, long result, const char* fmt, ...) VAPI_PRINTF(3, 4);
// The parameter a block search returned: "@D" and, with structure dumps, its
// set, parameter and size.
void TraceGcParmResult(LOGWRITEF w, const void* parm, const char* fmt, ...) VAPI_PRINTF(3, 4);
// The message of a GlobalCall result code, after gc_ResultMsg.
void TraceGcResultMsg(LOGWRITEF w, int libId, long resultCode, int status, char** msg);
// ISDN calls by reference: the line device and, on failure, the cause value
// and its text; always "@D".
void TracePriCrnResult(LOGWRITEF w, long result, long crn, const char* fmt, ...) VAPI_PRINTF(4, 5);
void DialAPITraceISDNCrnPtr(LOGWRITEF w, long result, const long* crn, const char* fmt, ...) VAPI_PRINTF(4, 5);
// Result -1: the conference error record, ", error 0x%x, %s %s".
void TraceCnfResult(LOGWRITEF w, long result, const char* fmt, ...) VAPI_PRINTF(3, 4);
