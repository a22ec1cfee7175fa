/*
 * Parks tasks on slots and boards by writing the waiter into the shared records of trunk_tables(),
 * and takes it out again when an event, a timeout or a cancel ends the wait. Each record holds one
 * waiter, and starting a wait overwrites an earlier one, so callers go through gc_get_free_slot or
 * gc_check_board_free first.
 */
#include "gc_waits.h"

#include <string>

#include "du_trace.h"
#include "dti_waits.h"
#include "engine/builtins.h"
#include "engine/scheduler.h"

namespace {

constexpr std::uint32_t kTenthsPerSecond = 10;

void clear_wait(GcSlot& s) {
  s.waitingTask = nullptr;
  s.waitingForEvent = false;
  s.awaited = 0;
  s.opSuccess = 0;
}

void clear_wait(GcBoard& b) {
  b.waitingTask = nullptr;
  b.waitingForEvent = false;
  b.awaited = 0;
}

template <class Waiter>
void resume_waiter(Waiter& w, long result) {
  TaskContext* t = w.waitingTask;
  if (!t) return;
  // Cleared before the task resumes, so the next event finds no waiter and returns above instead
  // of resuming the task twice.
  clear_wait(w);
  board_resume_task(t, result);
}

// The board, or else the first slot outside a D channel, that the task waits on.
template <class Board, class Slot>
bool find_waiter(const TaskContext* t, Board onBoard, Slot onSlot) {
  for (GcBoard& b : trunk_tables().gc) {
    // The comma runs the callback and then yields true; the search ends at the first match, so one
    // record is cleared per call.
    if (b.waitingTask == t) return onBoard(b), true;
    for (GcSlot& s : b.slots)
      if (!s.dChannel && s.waitingTask == t) return onSlot(s), true;
  }
  return false;
}

void gc_wait_timeout(TaskContext* t) {
  find_waiter(
      t, [](GcBoard& b) { clear_wait(b); }, [](GcSlot& s) { clear_wait(s); });
  // The task resumes with "-7" even if no record named it.
  ResumeTask(t, u"-7");
}

void wait_here(long seconds) {
  TaskContext* t = g_cur_task;
  // Zero or negative seconds wait without a time limit; 5 seconds become 50 tenths.
  if (seconds > 0)
    task_sleep(t, static_cast<std::uint32_t>(seconds) * kTenthsPerSecond, gc_wait_timeout);
  else
    board_wait_task(t);
}

// A slot or a board: the current task waits there for one of 'awaited'.
template <class Waiter>
void wait_for_event(long seconds, Waiter& w, std::uint64_t awaited) {
  wait_here(seconds);
  w.waitingTask = g_cur_task;
  w.waitingForEvent = true;
  // A mask of 0 accepts whatever event comes next, while bit 14 alone lets just event 292 end the
  // wait.
  w.awaited = awaited;
}

}  // namespace

// The quiet counterpart of gc_get_board: a bad number or a board without slots gives null and no
// error message.
GcBoard* gc_board(long board) {
  auto& g = trunk_tables().gc;
  if (board < 1 || board >= static_cast<long>(g.size())) return nullptr;
  GcBoard& b = g[static_cast<std::size_t>(board)];
  return b.slots.empty() ? nullptr : &b;
}

namespace {

// The record of a digital board, with or without a call-control side.
GcBoard* board_record(long board) {
  auto& g = trunk_tables().gc;
  if (board < 1 || board >= static_cast<long>(g.size())) {
    bi_error("999 Invalid ISDN/GC board number %ld", board);
    return nullptr;
  }
  return &g[static_cast<std::size_t>(board)];
}

}  // namespace

GcBoard* gc_get_board(long board) {
  GcBoard* b = board_record(board);
  if (b && b->slots.empty()) {
    bi_error("999 Can't get board ptr for board %ld", board);
    return nullptr;
  }
  return b;
}

GcSlot* gc_get_slot(long board, long channel) {
  GcBoard* b = board_record(board);
  if (!b) return nullptr;
  if (channel < 1 || channel > b->channels) {
    bi_error("999 Invalid board %ld channel %ld", board, channel);
    return nullptr;
  }
  if (b->slots.empty()) {
    bi_error("999 Can't get slot ptr");
    return nullptr;
  }
  // The channel is the index itself, so a non-empty slots vector must hold channels + 1 elements,
  // and element 0 is never returned here.
  GcSlot& s = b->slots[static_cast<std::size_t>(channel)];
  if (!s.lineDev) {
    bi_error("999 Invalid LineDev = 0");
    return nullptr;
  }
  return &s;
}

GcSlot* gc_get_free_slot(long board, long channel) {
  GcSlot* s = gc_get_slot(board, channel);
  // Looks at the slot's own waiter; a task waiting on the whole board does not make the slot busy.
  if (s && s->waitingTask) {
    bi_error("999 Task nr %d using board %ld channel %ld", s->waitingTask->number, board, channel);
    return nullptr;
  }
  return s;
}

GcBoard* gc_check_board_free(long board) {
  GcBoard* b = gc_get_board(board);
  if (b && b->waitingTask) {
    bi_error("999 Board %ld in use by task %d", board, b->waitingTask->number);
    return nullptr;
  }
  return b;
}

int gc_channel_of(const GcSlot& s) {
  const GcBoard& b = trunk_tables().gc[static_cast<std::size_t>(s.board)];
  // Pointer distance gives the channel, so 's' must be the element inside its board's vector and
  // not a copy.
  return static_cast<int>(&s - b.slots.data());
}

// The index is not checked here, so it must come from a board or slot already looked up. Two
// adapter operations in a row need two selections.
void gc_select_board(int board) { du_set_cc_board_type(trunk_tables().gc[static_cast<std::size_t>(board)].type); }
void gc_select_board(const GcSlot& s) { gc_select_board(s.board); }

// With success 260, event 260 resumes the task with 0 and event 294 with -294; with success 0 the
// slot's next event ends the wait with 0.
void gc_wait_op(GcSlot& s, int success) {
  s.waitingTask = g_cur_task;
  s.waitingForEvent = false;
  s.awaited = 0;
  s.opSuccess = success;
  board_wait_task(g_cur_task);
}

void gc_slot_wait(long seconds, GcSlot& s, std::uint64_t awaited) { wait_for_event(seconds, s, awaited); }
void gc_board_wait(long seconds, GcBoard& b, std::uint64_t awaited) { wait_for_event(seconds, b, awaited); }
void gc_resume_slot(GcSlot& s, long result) { resume_waiter(s, result); }
void gc_resume_board(GcBoard& b, long result) { resume_waiter(b, result); }

void gc_trace(int code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  board_api_trace("112 GC API error %d %s", code, fmt, ap);
  va_end(ap);
}

// A later event must not resume a task that left the wait another way.
void gc_cancel_wait(const TaskContext* t) {
  // Clears the record without resuming the task, and does nothing if the task waits nowhere.
  find_waiter(
      t, [](GcBoard& b) { clear_wait(b); }, [](GcSlot& s) { clear_wait(s); });
}
