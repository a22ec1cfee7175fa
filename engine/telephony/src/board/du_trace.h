// The driver adapter's trace lines and the API error reports of the direct
// board builtins. A successful call is traced only with the Layer trace on;
// a failing one also when the task reports its errors.
#pragma once

struct Rwb;

void du_trace(int result, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Reports a non-zero result as "112 API error %d %s", then traces.
void sc_api_trace(int result, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same for operations that took a read/write block: "112 Error %d %s".
void sc_rwb_trace(const Rwb& rwb, int result, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
