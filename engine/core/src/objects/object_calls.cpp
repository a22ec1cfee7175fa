#include "object_calls.h"

#include "engine/builtins.h"
#include "engine/log.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"
#include "stack_ops.h"

ObjectHooks g_object_hooks;

namespace {

// A call interrupted while it ran (a hang-up, a value given for it) gives
// that value, the empty text where it went to the handler, which it enters.
void end_interrupted(TaskContext* t, std::uint8_t atEnd) {
  if (!task_push_str(t, atEnd & kCallValueGiven ? g_call.value.c_str() : u"")) return;
  if (atEnd & kCallToHandler) task_enter_onsignal(t);
}

}  // namespace

void object_call(TaskContext* t, unsigned op, const std::uint8_t* p) {
  unsigned object = kx::ReadU16(p);
  unsigned n = kx::ReadU16(p + kx::kObjectArgCountAt);
  unsigned declared = kx::ReadU16(p + 12);
  bool put = kx::Op(op) == kx::Op::PropPut;
  t->pc = t->instrStart + 1 + (put ? kx::kObjectCallFixed : kx::kObjectGetFixed) + 2 * n;
  unsigned popped = n + (put ? 1 : 0);
  if (popped > t->depth) return stack_underflow(t);
  std::u16string value = put ? std::u16string(task_top(t, 0)) : std::u16string();
  static const char* const kWhat[] = {"propput", "propget", "method"};
  bool ok = false;
  bi_ret_empty();
  if (declared > 16) {
    log_error("519 Too many args to object %s", kWhat[op - kx::Code(kx::Op::PropPut)]);
  } else if (g_object_hooks.call) {
    // Its arguments stay below the depth while it runs.
    g_call.task = t;
    g_call.first = g_call.end = t->depth;
    ok = g_object_hooks.call(t, op, p);
    g_call.task = nullptr;
  } else {
    log_error("Object %u of %s is not created", object, kWhat[op - kx::Code(kx::Op::PropPut)]);
  }
  const std::uint8_t atEnd = g_call.atEnd;
  g_call.atEnd = 0;
  if (t->state != TaskState::Exec) return;
  if (!pop_items(t, popped)) return;
  if (atEnd & (kCallValueGiven | kCallToHandler)) return end_interrupted(t, atEnd);
  // A failed put gives the failure's name as the assignment's value.
  if (put) task_push_str(t, ok ? value.c_str() : bi_result());
  else task_push_str(t, ok ? bi_result() : u"");
  object_do_event(t);
}

void object_assign(TaskContext* t, unsigned to, unsigned from) {
  if (g_object_hooks.assign) g_object_hooks.assign(t, to, from);
}

void object_do_event(TaskContext* t) {
  if (g_object_hooks.run_event) g_object_hooks.run_event(t);
}

void object_wait_event(TaskContext* t) {
  if (g_object_hooks.has_event && g_object_hooks.has_event(t)) return;
  list_unlink(t);
  t->state = TaskState::Wait;
  t->waitingEvent = true;
}

void object_event_return(TaskContext* t) {
  if (g_object_hooks.event_return) g_object_hooks.event_return(t);
}

void object_task_end(TaskContext* t) {
  if (g_object_hooks.task_end) g_object_hooks.task_end(t);
}
