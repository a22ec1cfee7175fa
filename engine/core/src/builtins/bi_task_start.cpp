// Task builtins that start, chain, end and signal tasks.
#include <cstdio>
#include <string>
#include <vector>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/device_hooks.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/text.h"

namespace {

// Starts tasks, replaces the program of a running one, and signals or suspends them. spawn, spawna
// and exec share start_task, which loads the program, makes the task and pushes its name and
// arguments; exec then also puts its caller into Wait. chain keeps the current task but rebuilds
// its storage for another program, so it first copies the call's texts out of that storage.
// Builtins that suspend the current task change its state or call task_sleep, and the scheduler
// goes on from there.
std::vector<std::u16string> copy_args(int from) {
  std::vector<std::u16string> out;
  for (int i = from; i < g_call.argc; ++i) out.emplace_back(bi_arg(i));
  return out;
}

// Code 4 stands for lack of memory. The prefix is the message number, which differs between
// starting a task (126) and chaining (477).
void make_task_failed(int code, const char* prefix) {
  if (code == 4) bi_error("%s Out of memory creating task", prefix);
  else bi_error("%s Error code %d making task", prefix, code);
}

// Starts a task; its number, or -1 after an error line.
int start_task(const std::u16string& name, const std::vector<std::u16string>& args, int parent, bool named) {
  LoadedProgram* p = nullptr;
  int r = load_program(name, &p);
  if (r != 0) {
    // spawn and spawna put the program name in the message; exec passes named = false and gets the
    // short form.
    if (named) bi_error("123 %s: Error %d reading file", utf8(name.c_str()).c_str(), r);
    else bi_error("123 Error %d reading file", r);
    return -1;
  }
  TaskContext* t = nullptr;
  if ((r = MakeTask(p, &t, parent)) != 0) {
    make_task_failed(r, "126");
    return -1;
  }
  if (!task_push_args(t, name, args)) return -1;
  return t->number;
}

void bi_getpid() { bi_ret_int(cur_task_nr()); }

void bi_spawn() {
  if (g_call.argc == 0) {
    bi_error("260 Missing KX file name");
    return bi_ret_int(-1);
  }
  bi_ret_int(start_task(bi_arg(0), copy_args(1), -1, true));
}

// Passes argument 1 on as the new task's single argument, whereas spawn passes on all that follow
// the name.
void bi_spawna() { bi_ret_int(start_task(bi_arg(0), {std::u16string(bi_arg(1))}, -1, true)); }

void bi_exec() {
  if (g_call.argc == 0) return bi_error("260 Missing KX file name");
  TaskContext* self = g_cur_task;
  int child = start_task(bi_arg(0), copy_args(1), self->number, false);
  if (child < 0) return bi_ret_int(-1);
  // The caller is taken off its list only once the child exists. A failed start therefore leaves
  // it running with the result -1.
  list_unlink(self);
  self->state = TaskState::Wait;
}

void bi_exec_return() {
  // An own copy, so the value does not point into the storage of the task that StopTask is about
  // to end.
  std::u16string value = bi_arg(0);
  StopTask(g_cur_task, value.c_str());
}

// A task whose record was rebuilt in the builtin goes on without a result.
void continue_without_result(TaskContext* t) {
  // Serves as a wake callback. Without one, a woken task goes through ResumeTask, which hands it a
  // result that the rebuilt record no longer expects.
  list_unlink(t);
  t->state = TaskState::Exec;
  list_push_front(g_run_list, t);
}

bool reshape(TaskContext* t, LoadedProgram* p) {
  try {
    // The block and the stack only grow, so a task that chains to a smaller program keeps its
    // larger buffers. The vars and arrays below take exactly the new program's counts.
    if (t->varBlock.size() < p->varChars) t->varBlock.resize(p->varChars);
    if (t->items.size() < p->stackDepth) t->items.resize(p->stackDepth);
    t->strings.grow(p->stringChars + 1u);
    t->vars.resize(p->varLengths.size());
    t->arrays.resize(p->arrayDescs.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Comes after all resizing, since that may move the storage the layout refers to.
  task_lay_out(t, p);
  return true;
}

void bi_chain() {
  if (g_call.argc == 0) return bi_error("260 Missing KX file name");
  // The call's texts move out of the string area that is rebuilt below; the
  // dispatcher's after-call trace still reads them.
  static std::vector<std::u16string> held;
  held = copy_args(0);
  // Points each argument at its copy. The copies are static because the pointers are still used
  // after this function has returned.
  for (int i = 0; i < g_call.argc; ++i) bi_hold_arg(i, held[static_cast<std::size_t>(i)]);
  std::u16string name = held[0];
  std::vector<std::u16string> args(held.begin() + 1, held.end());
  LoadedProgram* p = nullptr;
  int r = load_program(name, &p);
  // Loading comes before any cleanup, so a program that cannot be read leaves the running one
  // untouched.
  if (r != 0) return bi_error("476 Error %d reading file", r);
  TaskContext* t = g_cur_task;
  task_cleanup(t, false, true);
  // Kept over task_reset and put back after it, so the task's flags survive the change of program.
  std::uint8_t flags = t->flags;
  --t->program->taskCount;
  if (!reshape(t, p)) {
    make_task_failed(4, "477");
    return StopTask(t, nullptr);
  }
  ++p->taskCount;
  task_reset(t);
  t->flags = flags;
  if (!task_push_args(t, name, args)) return;
  // Ends the builtin by a sleep of 0, and the callback then puts the task at the front of the run
  // list to begin the new program.
  task_sleep(t, 0, continue_without_result);
}

void bi_arg_builtin() {
  if (g_call.argc > 1) return bi_error("266 Too many args");
  TaskContext* t = g_cur_task;
  long n = bi_int(0, 1);
  if (n == 0) return bi_ret_str(t->program->name.c_str());
  // Item 0 is the name, as task_push_args pushes it first, so argument n is item n. For a task
  // started with "a" and "b", argCount is 2 and arg(2) gives "b". Other numbers leave the result
  // empty.
  if (n >= 1 && n <= t->argCount && static_cast<std::uint32_t>(n) < t->baseDepth)
    bi_ret_str(item_text(t, t->items[static_cast<std::size_t>(n)]));
}

void bi_kill() {
  int n = bi_int(0, -1);
  if (n == cur_task_nr()) {
    bi_error("011 Attempt to commit suicide");
    return bi_ret_int(-2);
  }
  bi_ret_int(KillTask(n));
}

void bi_task_hangup() {
  int n = msg_resolve_task(bi_arg(0));
  TaskContext* t = task_by_number(n);
  if (!t) {
    bi_error("999 Invalid task %s", utf8(bi_arg(0)).c_str());
    return bi_ret_int(-1);
  }
  if (t->state == TaskState::Stop) {
    bi_error("364 Task not active");
    return bi_ret_int(-1);
  }
  device_cancel_wait(n);
  // The task signals itself while still inside this call. The call's value is pushed by hand
  // before the jump, and the callback keeps a second one from being delivered on waking.
  if (t == g_cur_task) {
    task_push_call_value(t, u"");
    JumpToOnsignal(t);
    task_sleep(t, 0, continue_without_result);
  } else if (t->state == TaskState::Sleep) {
    t->flags |= kTaskHangupPending;
    list_unlink(t);
    if (WakeCallback cb = t->wakeCallback) {
      // Cleared before the call, so that a callback which puts the task to sleep again keeps the
      // new callback it sets.
      t->wakeCallback = nullptr;
      cb(t);
    } else {
      ResumeTask(t, u"");
    }
  } else if (t->state == TaskState::Exec) {
    JumpToOnsignal(t);
  } else {
    // In other states, such as Wait, the task is only marked; its wait is not ended here.
    t->flags |= kTaskHangupPending;
  }
  bi_ret_int(0);
}

void bi_sleep() {
  long tenths = bi_int(0, 0);
  // Outside 0 to 431999 the call writes a log line and returns at once, without suspending the
  // task.
  if (tenths < 0 || tenths > 431999) {
    log_printf("619 sleep(%ld): too long\n", tenths);
    return;
  }
  task_sleep(g_cur_task, static_cast<std::uint32_t>(tenths), nullptr);
}

}  // namespace

bool task_push_args(TaskContext* t, const std::u16string& name, const std::vector<std::u16string>& args) {
  // The name has to go first, as bi_arg_builtin relies on the arguments starting at item 1.
  if (!task_push_str(t, name.c_str())) return false;
  for (const auto& a : args)
    if (!task_push_str(t, a.c_str())) return false;
  // Counts the arguments without the name.
  t->argCount = static_cast<std::uint8_t>(args.size());
  task_save_base(t);
  return true;
}

void register_task_builtins() {
  bi_register({
      {Builtin::getpid, bi_getpid}, {Builtin::spawn, bi_spawn}, {Builtin::spawna, bi_spawna},
      {Builtin::exec, bi_exec}, {Builtin::exec_return, bi_exec_return}, {Builtin::chain, bi_chain},
      {Builtin::arg, bi_arg_builtin}, {Builtin::kill, bi_kill},
      {Builtin::task_hangup, bi_task_hangup}, {Builtin::sleep, bi_sleep},
  });
}
