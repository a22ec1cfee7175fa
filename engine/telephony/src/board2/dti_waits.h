// The digital-trunk builtins' shared checks, waits and trace over the
// digital wait tables: who waits on each board and time slot. The MSI and
// conference builtins use them too. Engine thread only.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "engine/task.h"
#include "trunk_tables.h"

constexpr long kDtiFailed = -12;

// Each reports its error and gives none on failure.
DtiBoardEntry* dti_check_board_free(long board);
DtiSlotEntry* dti_check_slot_free(long board, long slot);
DtiSlotEntry* dti_check_slot(long board, long slot);
// Board 'board' (from 1) of the tables, or none (nothing reported).
DtiBoardEntry* dti_board(long board);
const char* dti_board_name(long board);

// The task leaves the run list to wait; a waiting task resumes with 'result'
// (taken off the sleep list first). The board waits of every family use them.
void board_wait_task(TaskContext* t);
void board_resume_task(TaskContext* t, long result);

void dti_wait_board(DtiBoardEntry& b);
void dti_wait_slot(DtiSlotEntry& s);
// A transition wait: for at most 'seconds' when above 0, then "7".
void dti_wait_slot_trans(long seconds, DtiSlotEntry& s, std::uint32_t awaited);
// The waiting task leaves the entry and resumes with 'result'.
void dti_resume_slot(DtiSlotEntry& s, long result);
void dti_resume_board(DtiBoardEntry& b, long result);

// "112 DTI API error" for a failure, the "@T" line with the Layer trace.
void dti_trace(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same with the family's own error text (its %d takes the code).
void board_api_trace(const char* error, int code, const char* fmt, va_list ap);
