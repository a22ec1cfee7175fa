#include "r4_lines.h"

#include "board_tables.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "settings/settings.h"
#include "telephony/rm_engine.h"

namespace {

// The line a task waits on for a transition, 0 for none.
unsigned transition_wait_line(const TaskContext* t) {
  R4Lines& r = r4_lines();
  for (unsigned n = 1; n <= r.count(); ++n)
    if (r.lines[n].waitingTask == t && (r.lines[n].flags & kLineTransitionWait)) return n;
  return 0;
}

// A task waiting for a transition (timed or not) leaves the line with "3"
// and goes to its handler; one waiting for an operation keeps the hang-up
// pending while its line's channel stops; any other goes the way of a
// trunk's hang-up.
void deliver_line_hangup(TaskContext* t, unsigned line) {
  if (t->flags & kTaskInOnsignal) return;
  if (unsigned l = transition_wait_line(t)) {
    t->flags |= kTaskHangupPending;
    sc_clear_line_wait(l);
    t->wakeCallback = nullptr;
    return ResumeTask(t, u"3");
  }
  if (t->state != TaskState::WaitR4Event) return deliver_hangup(t->number);
  t->flags |= kTaskHangupPending;
  if (unsigned l = line ? line : sc_task_line(t)) du_stopch(l);
}

}  // namespace

R4Lines& r4_lines() {
  static R4Lines lines;
  return lines;
}

int suspterm_line(unsigned line) {
  R4Line* l = r4_lines().line(line);
  if (!l) {
    log_error("631 suspterm(%u): Invalid line number", line);
    return 7;
  }
  if (l->waitingTask) {
    log_error("632 suspterm(%u): Line in use by task %d", line, l->waitingTask->number);
    return 7;
  }
  TaskContext* t = g_cur_task;
  list_unlink(t);
  t->state = TaskState::WaitR4Event;
  l->waitingTask = t;
  l->flags &= ~kLineTransitionWait;
  l->awaitedTransitions = 0;
  return 0;
}

int sc_hangup_line(unsigned line) {
  R4Line* l = r4_lines().line(line);
  if (!l) return 7;
  TaskContext* t = l->usingTask;
  if (!t) return 0;
  if (t == g_cur_task && t->state == TaskState::Exec) task_push_call_value(t, u"");
  deliver_line_hangup(t, line);
  return 0;
}

// sc_use keeps the task's line beside the line's using task: no walk over
// the lines to find it.
unsigned sc_used_line(const TaskContext* t) {
  const R4Line* l = t ? r4_lines().line(t->line) : nullptr;
  return l && l->usingTask == t ? t->line : 0;
}

unsigned sc_task_line(const TaskContext* t) {
  R4Lines& r = r4_lines();
  for (unsigned n = 1; n <= r.count(); ++n)
    if (r.lines[n].waitingTask == t) return n;
  return sc_used_line(t);
}

void sc_release_task_line(int task) {
  if (task < 0 || task >= setting_int(setting_row::Task_MaxCount)) return;
  if (TaskContext* t = task_by_number(task)) t->line = 0;
  R4Lines& r = r4_lines();
  for (unsigned n = 1; n <= r.count(); ++n)
    if (r.lines[n].usingTask && r.lines[n].usingTask->number == task) {
      r.lines[n].usingTask = nullptr;
      return;
    }
}

void sc_clear_line_wait(unsigned line) {
  if (R4Line* l = r4_lines().line(line)) {
    l->waitingTask = nullptr;
    l->flags &= ~kLineTransitionWait;
    l->awaitedTransitions = 0;
  }
}

void BiScOnPymStop() {
  R4Lines& r = r4_lines();
  if (!r.dialogicPresent) return;
  r.lines.clear();
  r.lines.shrink_to_fit();
  duStopSys();
}
