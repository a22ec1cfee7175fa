// The driver adapter's trace lines and the API error reports of the direct
// board builtins. A successful call is traced only with the Layer trace on;
// a failing one also when the task reports its errors. Each line goes to
// the log and to the console, in the error colour for a failure.
#pragma once

struct Rwb;
struct DX_IOTT;
struct DV_TPT;

void du_trace(int result, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Reports a non-zero result as "112 API error %d %s", then traces.
void sc_api_trace(int result, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same for operations that took a read/write block: "112 Error %d %s",
// and the block dumped with the Structs trace on.
void sc_rwb_trace(const Rwb& rwb, int result, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The trace of plays, records, digits and tones (their builtins report the
// errors), with the transfer table (null for none) and the termination
// table dumped when both the Layer and the Structs trace are on.
void du_io_trace(const DX_IOTT* iott, const DV_TPT* tpt, int result, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The board type of the call-control call under way: the ISDN and
// GlobalCall builtins set it before each call into the adapter, which
// clears it. GlobalCall calls trace themselves in the device layer.
constexpr int kCcBoardIsdn = 10, kCcBoardGlobalCall = 12;
void du_set_cc_board_type(int type);
int du_cc_board_type();

// Call-control traces of calls on a line device and on a call reference: a
// failure on a known device carries the cause text of the line device.
void du_trace_line(int result, int linedev, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void du_trace_crn(int result, long crn, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
