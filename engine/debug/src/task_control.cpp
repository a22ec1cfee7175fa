/*
 * Decides when a task stops for the debugger and carries out the pause, step, resume, kill and
 * restart commands. Pause only marks the task's record in g_records; the stop comes later, when
 * the hook OnLine or OnBack finds the mark and calls PauseAt, which takes the task off its list
 * until Resume or Restart. g_interp_attention says whether some record is armed, so whatever
 * changes a mode, breakpoint or watch must call UpdateAttention afterwards.
 */
#include "task_control.h"

#include <algorithm>
#include <thread>

#include "debug_options.h"
#include "engine/task.h"
#include "engine/text.h"
#include "interp_hooks.h"
#include "kx/opcodes.h"
#include "task_reports.h"

std::thread::id engine_thread_id();

namespace dbgengine {

namespace {

// DebugOf grows this, which can move the elements: keep no pointer to a record across the making
// of a task.
std::vector<TaskDebug> g_records;  // by task number
int g_hold_next = -1;              // -1: as NewTasksPaused says

// One flag serves all tasks, so it is worked out over all records: clearing one task's last
// breakpoint must not lower it while another task is stepping.
void UpdateAttention() {
  bool any = std::any_of(g_records.begin(), g_records.end(), [](const TaskDebug& d) { return d.Armed(); });
  g_interp_attention.store(any, std::memory_order_relaxed);
}

// Stops t at the line mark 'mark' (its counter is past the mark).
void PauseAt(TaskContext* t, TaskDebug& d, std::uint32_t mark, kdm::MessageType type) {
  // Set before the reports go out, because SendTaskList reads paused and mark from the record.
  d.paused = true;
  d.mark = mark;
  // The request is spent; left in place it would keep the record armed while the task stands
  // still.
  d.mode = RunMode::Run;
  t->state = TaskState::Break;
  list_unlink(t);
  UpdateAttention();
  SendStop(t, type, mark);
  SendTaskList();
}

// A lower frame is an outer call, and 0 is the program body. For a step begun at frame 12,
// StepNext runs past a callee at 20 and ends at 12 or 5, while StepOut ends only below 12. A
// StepOut begun in the program body never ends by itself.
bool StepEnds(const TaskContext* t, const TaskDebug& d) {
  switch (d.mode) {
    case RunMode::Pause:
    case RunMode::StepInto: return true;
    case RunMode::StepNext: return t->frame <= d.stepFrame;
    case RunMode::StepOut: return t->frame < d.stepFrame;
    case RunMode::Run: break;
  }
  return false;
}

// An automatic break: the event goes out now, with the task where it stands;
// the task stops at its next line mark.
void AutoBreak(TaskContext* t, std::uint32_t kind, std::int32_t number, std::int32_t index,
               const std::u16string& text) {
  TaskDebug* d = DebugOf(t->number);
  if (!d || std::this_thread::get_id() != engine_thread_id()) return;
  SendEvent(t, kind, number, index, text);
  // Replaces a step under way, so even a StepOut now ends at the next mark.
  d->mode = RunMode::Pause;
  UpdateAttention();
}

bool IsLineMark(const TaskContext* t, std::int32_t offset) {
  const std::vector<std::uint8_t>& code = t->program->code;
  constexpr std::uint8_t kLine = kx::Code(kx::Op::Line);
  // The length test comes first, so the byte is never read past the end of the code.
  return offset >= 0 && static_cast<std::size_t>(offset) + kx::FixedLength(kLine) <= code.size() &&
         code[static_cast<std::size_t>(offset)] == kLine;
}

// The line mark of the line that holds the instruction at 'at': the last
// mark before it (each function starts with one), else the first.
std::uint32_t LineOf(const TaskContext* t, std::uint32_t at) {
  const std::vector<std::uint32_t>& marks = t->program->lineMarks;
  // Needs the marks in ascending order. With marks 10, 30 and 50, an instruction at 45 or at 30
  // gives 30, and one at 4 gives 10.
  auto after = std::upper_bound(marks.begin(), marks.end(), at);
  if (after != marks.begin()) return *(after - 1);
  return marks.empty() ? at : marks.front();
}

}  // namespace

TaskDebug* DebugOf(int n) {
  if (n < 0 || n >= tasks_created()) return nullptr;
  // Grows to all tasks made so far, so a loop over the numbers resizes at most once.
  if (g_records.size() <= static_cast<std::size_t>(n)) g_records.resize(static_cast<std::size_t>(tasks_created()));
  return &g_records[static_cast<std::size_t>(n)];
}

// The commands dereference DebugOf(n) after this check, relying on a live task having a record.
TaskContext* LiveTask(std::int32_t n) {
  TaskContext* t = task_by_number(n);
  return t && t->state != TaskState::Stop ? t : nullptr;
}

std::int32_t Resume(std::int32_t task, RunMode mode) {
  TaskContext* t = LiveTask(task);
  if (!t) return dbg::kDbgBadArgs;
  TaskDebug& d = *DebugOf(task);
  // A step asked of a task that is not paused changes nothing and still gives kDbgOk, and Run does
  // not cut short a step under way.
  if (!d.paused) {
    // A pause asked for and not reached yet is called off by a resume.
    if (mode == RunMode::Run && d.mode == RunMode::Pause) d.mode = RunMode::Run;
    UpdateAttention();
    return dbg::kDbgOk;
  }
  d.paused = false;
  d.mode = mode;
  // The mode, this frame and the attention flag are set before the task can run, so the first mark
  // it reaches is judged by them.
  d.stepFrame = t->frame;
  UpdateAttention();
  ResumeTask(t, nullptr);
  SendTaskList();
  return dbg::kDbgOk;
}

std::int32_t ResumeAll() {
  for (int n = 0; n < tasks_created(); ++n)
    if (DebugOf(n)->paused) Resume(n, RunMode::Run);
  return dbg::kDbgOk;
}

std::int32_t Pause(std::int32_t task) {
  if (!LiveTask(task)) return dbg::kDbgBadArgs;
  TaskDebug& d = *DebugOf(task);
  // Repeated requests send no new list; a step under way is turned into a pause.
  if (!d.paused && d.mode != RunMode::Pause) {
    d.mode = RunMode::Pause;
    UpdateAttention();
    SendTaskList();
  }
  return dbg::kDbgOk;
}

std::int32_t PauseAll() {
  for (int n = 0; n < tasks_created(); ++n)
    if (LiveTask(n)) Pause(n);
  return dbg::kDbgOk;
}

std::int32_t Kill(std::int32_t task) {
  TaskContext* t = LiveTask(task);
  if (!t) return dbg::kDbgBadArgs;
  // Set before the task ends, because OnTaskEnded carries it over the reset of the record and
  // StateOf then tells killed from stopped.
  DebugOf(task)->killed = true;
  // A paused task is off every list: it ends here. Others as the engine's
  // own kill has them (a waiting task ends when it would go on).
  if (t->state == TaskState::Break) StopTask(t, u"!");
  else KillTask(task);
  SendTaskList();
  return dbg::kDbgOk;
}

std::int32_t Restart(std::int32_t task) {
  TaskContext* t = LiveTask(task);
  if (!t) return dbg::kDbgBadArgs;
  TaskDebug& d = *DebugOf(task);
  if (!d.paused) return dbg::kDbgOk;
  d.paused = false;
  d.mode = OptionOn(dbg::kDbgOptBreakOnRestart) ? RunMode::Pause : RunMode::Run;
  task_cleanup(t, true, false);
  task_reset(t);
  // PauseAt unlinked the task, so it is listed again here, once the reset is done.
  list_push_front(g_run_list, t);
  UpdateAttention();
  SendTaskList();
  return dbg::kDbgOk;
}

std::int32_t SetBreakpoint(const dbg::BreakpointSpec& spec) {
  TaskContext* t = LiveTask(spec.task);
  if (!t) return dbg::kDbgBadArgs;
  TaskDebug& d = *DebugOf(spec.task);
  if (spec.type == dbg::kBreakpointTypeLine) {
    // OnLine compares whole offsets, so a breakpoint anywhere but on a mark would never be hit.
    if (!IsLineMark(t, spec.offset)) return dbg::kDbgBadArgs;
    auto mark = static_cast<std::uint32_t>(spec.offset);
    // Kept sorted and without duplicates for the binary search in OnLine: 20 goes between 10 and
    // 30, and a second 30 is dropped.
    auto at = std::lower_bound(d.breakpoints.begin(), d.breakpoints.end(), mark);
    if (at == d.breakpoints.end() || *at != mark) d.breakpoints.insert(at, mark);
  } else if (spec.type == dbg::kBreakpointTypeVar) {
    if (spec.var < 0 || spec.var >= t->varCount) return dbg::kDbgBadArgs;
    auto var = static_cast<unsigned>(spec.var);
    // The present value is the baseline, so only a later change stops the task; setting the watch
    // again keeps the first baseline.
    if (std::none_of(d.watches.begin(), d.watches.end(), [var](const Watch& w) { return w.var == var; }))
      d.watches.push_back({var, VarText(t, var)});
  } else {
    return dbg::kDbgBadArgs;
  }
  UpdateAttention();
  return dbg::kDbgOk;
}

std::int32_t ClearBreakpoint(const dbg::BreakpointSpec& spec) {
  if (!LiveTask(spec.task)) return dbg::kDbgBadArgs;
  TaskDebug& d = *DebugOf(spec.task);
  if (spec.type == dbg::kBreakpointTypeLine)
    std::erase(d.breakpoints, static_cast<std::uint32_t>(spec.offset));
  else if (spec.type == dbg::kBreakpointTypeVar)
    std::erase_if(d.watches, [&spec](const Watch& w) { return w.var == static_cast<unsigned>(spec.var); });
  else
    return dbg::kDbgBadArgs;
  UpdateAttention();
  return dbg::kDbgOk;
}

// Modes stay as they are, so a pending pause or step still takes effect.
std::int32_t ClearAllBreakpoints() {
  for (TaskDebug& d : g_records) {
    d.breakpoints.clear();
    d.watches.clear();
  }
  UpdateAttention();
  return dbg::kDbgOk;
}

// The end of a task outranks paused, and paused outranks the mode. A pending pause shows as
// stepping into; a killed task that has not ended yet shows as killed once its mode is Run.
std::int32_t StateOf(int n) {
  TaskContext* t = task_by_number(n);
  if (!t) return dbg::kDbgBadArgs;
  const TaskDebug& d = *DebugOf(n);
  if (t->state == TaskState::Stop) {
    if (!t->program) return dbg::kTaskNone;
    return d.killed ? dbg::kTaskKilled : dbg::kTaskStopped;
  }
  if (d.paused) return dbg::kTaskPaused;
  switch (d.mode) {
    case RunMode::Pause:
    case RunMode::StepInto: return dbg::kTaskSteppingInto;
    case RunMode::StepOut: return dbg::kTaskSteppingOut;
    case RunMode::StepNext: return dbg::kTaskSteppingNext;
    case RunMode::Run: break;
  }
  return d.killed ? dbg::kTaskKilled : dbg::kTaskExecuting;
}

void HoldNextTask(int hold) { g_hold_next = hold; }

void OnLine(TaskContext* t, std::uint32_t mark) {
  TaskDebug* d = DebugOf(t->number);
  if (!d || !d->Armed()) return;
  bool step = StepEnds(t, *d);
  bool breakpoint = std::binary_search(d->breakpoints.begin(), d->breakpoints.end(), mark);
  std::vector<Watch> changed;
  // Each watch is refreshed even when a step or breakpoint stops the task anyway, so a change is
  // reported once, at the first stop that sees it.
  for (Watch& w : d->watches) {
    std::u16string now = VarText(t, w.var);
    if (now == w.last) continue;
    w.last = now;
    changed.push_back({w.var, std::move(now)});
  }
  if (!step && !breakpoint && changed.empty()) return;
  // Worked out before PauseAt resets the mode. A breakpoint on the line where a step ends wins and
  // is reported as kTypeStop.
  bool stepped = step && d->mode != RunMode::Pause && !breakpoint;
  PauseAt(t, *d, mark, stepped ? kdm::kTypeStepStop : kdm::kTypeStop);
  for (const Watch& w : changed)
    SendEvent(t, dbg::kEventVarChanged, static_cast<std::int32_t>(w.var), 0, w.last);
}

// Takes only a plain pause; steps wait for OnLine. Without it, a loop that jumps back past its
// only mark would spin on with the pause pending.
bool OnBack(TaskContext* t, std::uint32_t to) {
  TaskDebug* d = DebugOf(t->number);
  // A line mark there stops the task itself, at its own line.
  if (!d || d->mode != RunMode::Pause || IsLineMark(t, static_cast<std::int32_t>(to))) return false;
  // The jump is completed first, so the task resumes at its target.
  t->pc = to;
  PauseAt(t, *d, LineOf(t, to), kdm::kTypeStop);
  return true;
}

void OnTaskStarted(TaskContext* t) {
  TaskDebug* d = DebugOf(t->number);
  if (!d) return;
  *d = TaskDebug{};
  bool hold = g_hold_next >= 0 ? g_hold_next != 0 : OptionOn(dbg::kDbgOptNewTasksPaused);
  // The request covers one start only.
  g_hold_next = -1;
  if (hold) d->mode = RunMode::Pause;
  UpdateAttention();
  SendTaskList();
}

void OnTaskEnded(TaskContext* t) {
  TaskDebug* d = DebugOf(t->number);
  if (!d) return;
  bool killed = d->killed;
  *d = TaskDebug{};
  d->killed = killed;
  UpdateAttention();
  SendTaskList();
}

void OnBuiltinFailed(TaskContext* t, const char* text) {
  if (!OptionOn(dbg::kDbgOptBreakOnBiFail)) return;
  AutoBreak(t, dbg::kEventBuiltinError, 0, 0, u16(text));
}

// Sent whatever the options say, and asks for no pause.
void OnTaskFailed(TaskContext*, const char* text) { SendRuntimeError(u16(text)); }

void OnTruncated(TaskContext* t, unsigned var) {
  if (OptionOn(dbg::kDbgOptBreakOnVarTruncate))
    AutoBreak(t, dbg::kEventVarTruncated, static_cast<std::int32_t>(var), 0, VarText(t, var));
}

void OnIndexRange(TaskContext* t, unsigned array, std::int32_t index) {
  if (OptionOn(dbg::kDbgOptBreakOnIndexRange))
    AutoBreak(t, dbg::kEventIndexRange, static_cast<std::int32_t>(array), index, u"");
}

void OnRestarted(TaskContext* t) {
  TaskDebug* d = DebugOf(t->number);
  if (!d || !OptionOn(dbg::kDbgOptBreakOnRestart)) return;
  d->mode = RunMode::Pause;
  UpdateAttention();
}

}  // namespace dbgengine
