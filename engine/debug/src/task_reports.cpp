/*
 * Turns the engine's task records into messages for the workbench and copies single values out on
 * request. Each Send function gathers its data, has a kdm builder encode it and hands the bytes to
 * SendMessage. States and positions are read from the debugger's records at that moment, so task
 * control must update a record before it reports.
 */
#include "task_reports.h"

#include <algorithm>
#include <cstring>

#include "debugwire/dbg_types.h"
#include "engine/task.h"
#include "kdm_channel.h"
#include "stack_ops.h"
#include "task_control.h"

namespace dbgengine {

namespace {

// Where the task stands: its line mark when the debugger stopped it, else
// the instruction it runs or last ran.
std::int32_t Position(TaskContext* t) {
  const TaskDebug* d = DebugOf(t->number);
  return static_cast<std::int32_t>(d && d->paused ? d->mark : t->instrStart);
}

// The call stack, innermost first, from the return and link items of the
// task's calls; a chain that does not hold together ends the walk.
std::vector<kdm::StackFrame> Frames(TaskContext* t) {
  std::vector<kdm::StackFrame> frames;
  std::uint32_t f = t->frame;
  // The size test bounds the walk, so links that form a ring cannot keep it going for ever.
  while (f != 0 && frames.size() < t->depth) {
    if (f >= t->depth || f < 1 || t->items[f].kind != kItemLink || t->items[f - 1].kind != kItemReturn) break;
    // The link item's aux holds the argument count above and the caller's frame below. At frame
    // 12, 0x00020005 means two arguments, at items 9 and 10 under the return item at 11, and frame
    // 5 next.
    std::uint32_t args = t->items[f].aux >> 16;
    // A larger count would wrap the unsigned index below.
    if (args > f - 1) break;
    kdm::StackFrame frame;
    frame.callOffset = static_cast<std::int32_t>(t->items[f - 1].aux);
    std::uint32_t shown = std::min<std::uint32_t>(args, kdm::kMaxFrameArgs);
    for (std::uint32_t k = 0; k < shown; ++k) frame.args.emplace_back(item_text(t, t->items[f - 1 - args + k]));
    frames.push_back(std::move(frame));
    f = t->items[f].aux & 0xFFFF;
  }
  // The program body's frame closes the list even after a broken chain, so StackDepth is at least
  // 1.
  frames.push_back(kdm::StackFrame{});
  return frames;
}

std::int32_t CopyValue(const char16_t* text, char16_t* out) {
  // Leaves room for the terminator; a longer text is cut and still gives kDbgOk.
  std::size_t n = std::min(u16len(text), dbg::kValueBufferUnits - 1);
  std::memcpy(out, text, n * sizeof(char16_t));
  out[n] = 0;
  return dbg::kDbgOk;
}

}  // namespace

void SendStop(TaskContext* t, kdm::MessageType type, std::uint32_t mark) {
  // The last field is 1 in the program body and 0 inside a call.
  kdm::StopRecord r{static_cast<std::int16_t>(t->number), static_cast<std::int32_t>(mark), t->frame == 0 ? 1 : 0};
  SendMessage(kdm::BuildStop(type, r));
}

void SendTaskList() {
  if (!ChannelOpen()) return;
  kdm::TaskList list;
  std::vector<const LoadedProgram*> programs;
  for (int n = 0; n < tasks_created(); ++n) {
    TaskContext* t = task_by_number(n);
    kdm::TaskEntry e;
    e.state = StateOf(n);
    if (e.state == dbg::kTaskPaused) e.offset = static_cast<std::int32_t>(DebugOf(n)->mark) + kdm::kPausedOffsetBias;
    if (e.state != dbg::kTaskNone && e.state != dbg::kTaskStopped && t->program) {
      // Tasks share a program's entry by index: tasks running A, B and A get 0, 1 and 0.
      auto at = std::find(programs.begin(), programs.end(), t->program);
      if (at == programs.end()) {
        programs.push_back(t->program);
        list.programs.push_back(t->program->path);
        // The push_back invalidated the iterator, so it is taken anew.
        at = programs.end() - 1;
      }
      e.program = static_cast<std::int16_t>(at - programs.begin());
    }
    // Tasks without a program get an entry too, so the place in the list is the task number.
    list.tasks.push_back(e);
  }
  SendMessage(kdm::BuildTaskList(list));
}

void SendRuntimeError(const std::u16string& text) { SendMessage(kdm::BuildRuntimeError(text)); }

void SendEvent(TaskContext* t, std::uint32_t kind, std::int32_t number, std::int32_t index,
               const std::u16string& text) {
  if (!ChannelOpen()) return;
  kdm::DebugEvent e;
  e.kind = kind;
  e.text = text;
  e.task = static_cast<std::int16_t>(t->number);
  e.number = number;
  e.index = index;
  e.offset = Position(t);
  e.frames = Frames(t);
  SendMessage(kdm::BuildDebugEvent(e));
}

std::int32_t StackDepth(TaskContext* t) { return static_cast<std::int32_t>(Frames(t).size()); }

std::u16string VarText(TaskContext* t, unsigned var) { return task_var_text(t, var); }

std::int32_t VarValue(std::int32_t task, std::int32_t var, char16_t* out) {
  TaskContext* t = LiveTask(task);
  if (!t || var < 0 || var >= t->varCount) return dbg::kDbgBadArgs;
  return CopyValue(task_var_text(t, static_cast<unsigned>(var)), out);
}

std::int32_t ArrayValue(std::int32_t task, std::int32_t array, std::int32_t element, char16_t* out) {
  TaskContext* t = LiveTask(task);
  if (!t || array < 0 || array >= t->arrayCount) return dbg::kDbgBadArgs;
  Slot s;
  if (!element_slot(t, static_cast<unsigned>(array), element, s)) return dbg::kDbgBadArgs;
  return CopyValue(slot_text(s), out);
}

}  // namespace dbgengine
