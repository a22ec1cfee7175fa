// Value-stack and variable operations shared by the interpreter, builtins
// and the monitor.
#include <cstring>
#include <string>

#include "engine/builtins.h"
#include "engine/debug_hooks.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/text.h"
#include "stack_ops.h"

namespace {

// An error that ends the task: logged, told to a debugger, the task stopped.
void fail_task(TaskContext* t, const std::string& text) {
  // The text holds the program's name, so it is passed as an argument: a percent sign in it is not
  // read as a format.
  log_error("%s", text.c_str());
  debug_task_failed(t, text.c_str());
  StopTask(t, u"?");
}

std::string program_of(const TaskContext* t) { return utf8(t->program->name.c_str()); }

}  // namespace

void stack_overflow(TaskContext* t) { fail_task(t, "513 Stack depth overflow " + program_of(t) + "--task stopped"); }

void string_overflow(TaskContext* t) {
  fail_task(t, "616 " + program_of(t) + ": Stack string overflow -- task stopped");
}

void stack_underflow(TaskContext* t) {
  fail_task(t, "513 Stack depth underflow " + program_of(t) + "--task stopped");
}

// Writes aux as signed 32-bit decimal text into the item's own place in the string area; the
// pointer returned leads into t->strings.
const char16_t* item_write_value(TaskContext* t, StackItem& it) {
  char16_t* at = t->strings.data() + it.str;
  int_to_text(static_cast<std::int32_t>(it.aux), at);
  it.kind = kItemValueWritten;
  return at;
}

const char16_t* task_var_text(TaskContext* t, unsigned v) { return slot_text(var_slot(t, v)); }

// For a borrowed item, aux is where its text starts in varBlock and str its place in strings.
// strTop does not move here, so that place must already have room for len characters and the
// closing zero.
void task_keep_items(TaskContext* t, std::uint32_t from, std::uint32_t to) {
  const bool running = in_call_of(t);
  for (std::uint32_t i = from; i < to && i < t->items.size(); ++i) {
    StackItem& it = t->items[i];
    if (it.kind != kItemBorrowed) continue;
    char16_t* copy = t->strings.data() + it.str;
    std::memcpy(copy, t->varBlock.data() + it.aux, it.len * sizeof(char16_t));
    copy[it.len] = 0;
    it.kind = kItemString;
    // The running call reads its arguments through the call globals.
    if (running && i >= g_call.first && i < g_call.end) g_call.args[i - g_call.first].text = copy;
  }
}

void task_keep_borrowed(TaskContext* t) {
  std::uint32_t end = t->depth;
  // The running call's arguments lie just above the depth (nothing is
  // pushed while it runs), unless it made the task start again.
  if (in_call_of(t) && t->depth == g_call.first) end = g_call.end;
  task_keep_items(t, 0, end);
}

// During the task's own call the value goes into g_call, not onto the stack, so the arguments just
// above the depth stay where task_keep_borrowed looks for them.
bool task_push_call_value(TaskContext* t, const char16_t* s) {
  if (!in_call_of(t)) return push_text(t, s);
  g_call.value = s;
  g_call.atEnd |= kCallValueGiven;
  return true;
}

bool task_push_strn(TaskContext* t, const char16_t* s, std::size_t n) {
  return push_bytes(t, s, n);
}

bool task_push_str(TaskContext* t, const char16_t* s) { return push_bytes(t, s, u16len(s)); }

bool task_pop(TaskContext* t, std::uint32_t n) { return pop_items(t, n); }

const char16_t* task_top(TaskContext* t, std::uint32_t k) {
  // Tested first because the unsigned index would wrap: at depth 3, k = 2 reads item 0 and k = 3
  // ends here.
  if (k >= t->depth) return t->strings.data();
  return item_text(t, t->items[t->depth - 1 - k]);
}

// Counts down from the frame, passing over item frame - 1: at frame 5, k = 0 reads item 3, k = 3
// reads item 0, and k = 4 gets the start of strings.
const char16_t* task_arg(TaskContext* t, std::uint32_t k) {
  if (t->frame < k + 2) return t->strings.data();
  return item_text(t, t->items[t->frame - k - 2]);
}

void task_save_base(TaskContext* t) {
  t->baseDepth = t->depth;
  t->baseStrTop = t->strTop;
}

void task_restore_base(TaskContext* t) {
  t->depth = t->baseDepth;
  t->strTop = t->baseStrTop;
  t->frame = 0;
}

// There is one set of saved fields, so a second save before the restore replaces the first.
void task_save_signal(TaskContext* t) {
  t->savedPc = t->pc;
  t->savedDepth = t->depth;
  t->savedFrame = t->frame;
  t->savedStrTop = t->strTop;
}

void task_restore_signal(TaskContext* t) {
  t->pc = t->savedPc;
  t->depth = t->savedDepth;
  t->frame = t->savedFrame;
  t->frameDoubt = true;
  t->strTop = t->savedStrTop;
}
