// The GlobalCall and ISDN builtins' slot lookups, waits and trace over the
// GlobalCall tables. Each lookup reports its error and gives none on
// failure. Engine thread only.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "engine/task.h"
#include "trunk_tables.h"

constexpr long kGcLookupFailed = -138, kGcFailed = -12, kGcTimedOut = -7, kGcAborted = -3;

GcBoard* gc_board(long board);  // nothing reported
GcBoard* gc_get_board(long board);
GcSlot* gc_get_slot(long board, long channel);
GcSlot* gc_get_free_slot(long board, long channel);
GcBoard* gc_check_board_free(long board);
// The channel of a slot on its board (D channels included).
int gc_channel_of(const GcSlot& s);
// Sets the call-control board type of the adapter from the slot's board.
void gc_select_board(const GcSlot& s);
void gc_select_board(int board);

// The task waits for the end of the operation whose success event is 'success'.
void gc_wait_op(GcSlot& s, int success);
// The task waits for an event among 'awaited' (none: any) for at most
// 'seconds' when above 0, then resumes with "-7".
void gc_slot_wait(long seconds, GcSlot& s, std::uint64_t awaited);
void gc_board_wait(long seconds, GcBoard& b, std::uint64_t awaited);
// The waiting task leaves the record and resumes with 'result'.
void gc_resume_slot(GcSlot& s, long result);
void gc_resume_board(GcBoard& b, long result);

// "112 GC API error" for a failure, the "@T" line with the Layer trace.
void gc_trace(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
