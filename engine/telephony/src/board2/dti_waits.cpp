/*
 * Keeps the record of which task waits on which digital board or time slot. A builtin first looks
 * up its entry through a check, which reports the error itself, then a wait function writes the
 * current task into the entry and takes it off the run list. An event later empties the entry and
 * resumes the task with a number as text. Timeout and cancel know only the task, so they search
 * the tables for it.
 */
#include "dti_waits.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/trace.h"
#include "platform/text.h"

namespace {

// Sleep time is counted in tenths of a second: 5 seconds become 50.
constexpr std::uint32_t kTenthsPerSecond = 10;

// Boards and slots count from 1. With 'free' set, a slot that already has a waiting task is
// refused too, since an entry holds just one.
DtiSlotEntry* slot_entry(long board, long slot, bool free) {
  DtiBoardEntry* b = dti_board(board);
  if (!b) {
    bi_error("160 Invalid DTI/xxx board number");
    return nullptr;
  }
  if (slot < 1 || slot > static_cast<long>(b->slots.size())) {
    bi_error("160 Invalid %s slot number", dti_board_name(board));
    return nullptr;
  }
  DtiSlotEntry& s = b->slots[static_cast<std::size_t>(slot - 1)];
  if (free && s.waitingTask) {
    bi_error("366 Task nr %d using %s slot", s.waitingTask->number, dti_board_name(board));
    return nullptr;
  }
  return &s;
}

void dti_wait_timeout(TaskContext* t) {
  for (DtiBoardEntry& b : trunk_tables().dti)
    for (DtiSlotEntry& s : b.slots)
      if (s.waitingTask == t) {
        // The entry is emptied before the task resumes, so a late event finds nobody to resume a
        // second time.
        s.waitingTask = nullptr;
        s.waitingForEvent = false;
        s.awaited = 0;
        ResumeTask(t, u"7");
        return;
      }
}

}  // namespace

void board_wait_task(TaskContext* t) {
  list_unlink(t);
  t->state = TaskState::Wait;
}

void board_resume_task(TaskContext* t, long result) {
  // A timed wait sits on the sleep list; leaving it there, or keeping its callback, would let the
  // timeout strike after the task has moved on.
  if (t->state == TaskState::Sleep) sleep_list_remove(t);
  t->wakeCallback = nullptr;
  std::string text = std::to_string(result);
  ResumeTask(t, std::u16string(text.begin(), text.end()).c_str());
}

DtiBoardEntry* dti_board(long board) {
  auto& d = trunk_tables().dti;
  return board >= 1 && board <= static_cast<long>(d.size()) ? &d[static_cast<std::size_t>(board - 1)] : nullptr;
}

const char* dti_board_name(long board) {
  // Names come from the board tables, not from the wait tables, with "DTI" for a number out of
  // range.
  auto& d = board_tables().digital;
  return board >= 1 && board <= static_cast<long>(d.size()) ? d[static_cast<std::size_t>(board - 1)].name.c_str()
                                                            : "DTI";
}

DtiBoardEntry* dti_check_board_free(long board) {
  DtiBoardEntry* b = dti_board(board);
  if (!b) {
    bi_error("160 Invalid DTI/xxx board number");
    return nullptr;
  }
  if (b->waitingTask) {
    bi_error("101 %s board in use by task %d", dti_board_name(board), b->waitingTask->number);
    return nullptr;
  }
  return b;
}

DtiSlotEntry* dti_check_slot_free(long board, long slot) { return slot_entry(board, slot, true); }
DtiSlotEntry* dti_check_slot(long board, long slot) { return slot_entry(board, slot, false); }

void dti_wait_board(DtiBoardEntry& b) {
  b.waitingTask = g_cur_task;
  board_wait_task(g_cur_task);
}

void dti_wait_slot(DtiSlotEntry& s) {
  s.waitingTask = g_cur_task;
  // False marks a wait for an operation's end: completion events resume it, signalling changes do
  // not.
  s.waitingForEvent = false;
  board_wait_task(g_cur_task);
}

void dti_wait_slot_trans(long seconds, DtiSlotEntry& s, std::uint32_t awaited) {
  TaskContext* t = g_cur_task;
  // Zero or negative seconds wait without a limit.
  if (seconds > 0)
    task_sleep(t, static_cast<std::uint32_t>(seconds) * kTenthsPerSecond, dti_wait_timeout);
  else
    board_wait_task(t);
  s.waitingTask = t;
  s.waitingForEvent = true;
  // An awaited value of 0 accepts any signalling change.
  s.awaited = awaited;
}

void dti_resume_slot(DtiSlotEntry& s, long result) {
  TaskContext* t = s.waitingTask;
  if (!t) return;
  s.waitingTask = nullptr;
  s.waitingForEvent = false;
  s.awaited = 0;
  board_resume_task(t, result);
}

void dti_resume_board(DtiBoardEntry& b, long result) {
  TaskContext* t = b.waitingTask;
  if (!t) return;
  b.waitingTask = nullptr;
  b.waitingForEvent = false;
  board_resume_task(t, result);
}

void board_api_trace(const char* error, int code, const char* fmt, va_list ap) {
  std::string text = plat::PrintfV(fmt, ap);
  // The error is raised whether or not tracing is on; only the log line depends on it.
  if (code != 0) bi_error(error, code, "");
  if (!trace_layer_on()) return;
  if (code != 0)
    log_printf("@T %s = %d %s\n", text.c_str(), code, "");
  else
    log_printf("@T %s\n", text.c_str());
}

void dti_trace(int code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  board_api_trace("112 DTI API error %d %s", code, fmt, ap);
  va_end(ap);
}

// A later event must not resume a task that left the wait another way.
void dti_cancel_wait(const TaskContext* t) {
  // Goes through all entries and empties each one that holds the task, without resuming it.
  for (DtiBoardEntry& b : trunk_tables().dti) {
    if (b.waitingTask == t) {
      b.waitingTask = nullptr;
      b.waitingForEvent = false;
    }
    for (DtiSlotEntry& s : b.slots)
      if (s.waitingTask == t) {
        s.waitingTask = nullptr;
        s.waitingForEvent = false;
        s.awaited = 0;
      }
  }
}
