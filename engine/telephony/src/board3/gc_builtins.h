// The GlobalCall and ISDN builtins' registration and shared helpers: the
// board (#1) and channel (#2) arguments, the checks for a call, the result
// of an operation the task waits for.
#pragma once
#include "board_builtins.h"
#include "gc_waits.h"

void register_gc_call_builtins();
void register_gc_info_builtins();
void register_gc_wait_builtins();
// Every GC_ builtin, and the time slots' event handler once the tables exist.
void register_gc_builtins();
void gc_enable_events();

inline long gc_board_arg() { return arg_int(0); }
inline long gc_channel_arg() { return arg_int(1); }

// The slot of #1 and #2 through 'lookup' with a call on it; none after the
// lookup's error or "999 No call on device (CRN=0)", with the result -138.
GcSlot* gc_call_slot(GcSlot* (*lookup)(long, long));
// The slot of #1 and #2 with a call for the transfers: none after the log
// line and the result -194.
GcSlot* gc_transfer_slot();
// After a started operation: the task waits for the event that ends it, or
// the result is minus the adapter's code.
void gc_wait_or_fail(GcSlot& s, int code, int success);
