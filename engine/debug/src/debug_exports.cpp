// The debug library's exports (debugwire/dbg_exports.inc). They are called
// on the host's threads; whatever touches tasks runs on the engine thread.
#include "debugwire/dbg_exports.h"

#include "debug_options.h"
#include "engine/task.h"
#include "debugwire/kdm.h"
#include "engine_calls.h"
#include "kdm_channel.h"
#include "task_control.h"
#include "task_reports.h"
#include "task_start.h"

using namespace dbgengine;

namespace {

// Run control of one task: its number first checked on the engine thread.
std::int32_t OnTask(std::int32_t task, std::int32_t (*op)(std::int32_t)) {
  // The operation gets the task number, not a pointer, so the lookup happens on the engine thread
  // too. Its result comes back through RunOnEngine, which gives kDbgNoRuntime instead when the
  // engine cannot be reached.
  return RunOnEngine([task, op] { return op(task); });
}

// Resuming and the three kinds of step are one operation, Resume, told apart by the mode alone.
std::int32_t Step(std::int32_t task, RunMode mode) {
  return RunOnEngine([task, mode] { return Resume(task, mode); });
}

}  // namespace

extern "C" {

std::int32_t DbgDebuggerStart(int kdmFd, std::int32_t* maxMsgBytes) {
  // Both arguments are checked before the channel opens, so a refused call changes nothing.
  if (kdmFd < 0 || !maxMsgBytes) return dbg::kDbgBadArgs;
  OpenChannel(kdmFd);
  *maxMsgBytes = static_cast<std::int32_t>(kdm::kHeaderBytes + kdm::kMaxBody);
  return dbg::kDbgOk;
}

std::int32_t DbgDebuggerStop() {
  // The engine stops first, so the channel is still open while the stop steps run. After
  // StopEngine, every call that goes through RunOnEngine answers kDbgNoRuntime.
  StopEngine();
  CloseChannel();
  return dbg::kDbgOk;
}

std::int32_t DbgBreakAllTasks() { return RunOnEngine(PauseAll); }
std::int32_t DbgBreakTask(std::int32_t task) { return OnTask(task, Pause); }
std::int32_t DbgResumeTask(std::int32_t task) { return Step(task, RunMode::Run); }
std::int32_t DbgResumeAllTasks() { return RunOnEngine(ResumeAll); }
std::int32_t DbgStepInto(std::int32_t task) { return Step(task, RunMode::StepInto); }
std::int32_t DbgStepNext(std::int32_t task) { return Step(task, RunMode::StepNext); }
std::int32_t DbgStepOut(std::int32_t task) { return Step(task, RunMode::StepOut); }
std::int32_t DbgKillTask(std::int32_t task) { return OnTask(task, Kill); }
std::int32_t DbgRestartTask(std::int32_t task) { return OnTask(task, Restart); }
std::int32_t DbgGetTaskState(std::int32_t task) { return OnTask(task, StateOf); }
// The count and the error codes share one return value, so a host must tell kDbgNoRuntime from a
// number of tasks.
std::int32_t DbgGetNrTasks() { return RunOnEngine([] { return static_cast<std::int32_t>(tasks_created()); }); }

// The return value is only a status; the list itself goes out through SendTaskList.
std::int32_t DbgGetTaskInfo() {
  return RunOnEngine([] {
    SendTaskList();
    return dbg::kDbgOk;
  });
}

std::int32_t DbgGetStack(std::int32_t task) {
  return RunOnEngine([task] {
    // The lookup stands inside the call because tasks belong to the engine thread; a pointer found
    // on the host's thread could be stale by the time the work runs.
    TaskContext* t = LiveTask(task);
    if (!t) return dbg::kDbgBadArgs;
    // The stack leaves as an event, so the caller gets just a status here.
    SendEvent(t, dbg::kEventCallStack, 0, 0, u"");
    return dbg::kDbgOk;
  });
}

std::int32_t DbgGetStackDepth(std::int32_t task, std::int32_t* depth) {
  // A null pointer is refused on the host's thread, before the engine is involved, so the answer
  // is kDbgBadArgs even with no runtime.
  if (!depth) return dbg::kDbgBadArgs;
  // depth is written only when the task is found; on any error the host's variable keeps its old
  // value.
  return RunOnEngine([task, depth] {
    TaskContext* t = LiveTask(task);
    if (!t) return dbg::kDbgBadArgs;
    *depth = StackDepth(t);
    return dbg::kDbgOk;
  });
}

std::int32_t DbgSetBreakPoint(const dbg::BreakpointSpec* spec) {
  if (!spec) return dbg::kDbgBadArgs;
  // The closure carries its own copy of the spec, so the engine thread does not read the host's
  // struct.
  dbg::BreakpointSpec s = *spec;
  return RunOnEngine([s] { return SetBreakpoint(s); });
}

std::int32_t DbgClearBreakpoint(const dbg::BreakpointSpec* spec) {
  if (!spec) return dbg::kDbgBadArgs;
  dbg::BreakpointSpec s = *spec;
  return RunOnEngine([s] { return ClearBreakpoint(s); });
}

std::int32_t DbgClearAllBreakpoints() { return RunOnEngine(ClearAllBreakpoints); }

std::int32_t DbgGetVarValue(std::int32_t task, std::int32_t var, char16_t* value) {
  // No length comes with the buffer, so its size is for the caller to get right; only null is
  // refused here.
  if (!value) return dbg::kDbgBadArgs;
  return RunOnEngine([=] { return VarValue(task, var, value); });
}

std::int32_t DbgGetArrayValue(std::int32_t task, std::int32_t array, std::int32_t element, char16_t* value) {
  if (!value) return dbg::kDbgBadArgs;
  return RunOnEngine([=] { return ArrayValue(task, array, element, value); });
}

std::int32_t DbgStartTask(const char16_t* name, std::int32_t count, const char16_t* const* args) {
  // The last argument is -1 here, while DbgLoadTask passes 0 or 1, which lets StartTask tell the
  // two exports apart.
  return RunOnEngine([=] { return StartTask(name, count, args, -1); });
}

std::int32_t DbgLoadTask(const char16_t* name, std::int32_t count, const char16_t* const* args, std::int32_t paused) {
  // The comparison turns any nonzero flag into 1: even a paused of -1 arrives as 1 and cannot be
  // mistaken for DbgStartTask's -1.
  return RunOnEngine([=] { return StartTask(name, count, args, paused != 0); });
}

std::int32_t DbgSetOption(std::int32_t option, std::int32_t value) {
  // The check must come first, because SetOption uses the number as an array index without testing
  // it. Options are atomics, so this runs on the host's thread and works before the engine has
  // started.
  if (!ValidOption(option)) return dbg::kDbgBadArgs;
  SetOption(option, value);
  return dbg::kDbgOk;
}

std::int32_t DbgGetOption(std::int32_t option, std::int32_t* value) {
  // Either fault gives the same code, and value is then left unwritten.
  if (!ValidOption(option) || !value) return dbg::kDbgBadArgs;
  *value = Option(option);
  return dbg::kDbgOk;
}

// What this engine does not offer: calls into builtins and plug-ins from the
// debugger, and the monitors of tables, files, partitions, devices, errors,
// hang-ups, arrays and single variables (the workbench uses the options and
// variable breakpoints for the last ones).
std::int32_t DbgCallBuiltInFunction(std::int32_t, std::int32_t, std::int32_t, const char16_t* const*, char16_t*) {
  // Answered on the caller's thread without reaching the engine; the result buffer stays
  // untouched.
  return dbg::kDbgNotSupported;
}
std::int32_t DbgCallRllFunction(std::int32_t, const char16_t*, std::int32_t, const char16_t* const*, char16_t*) {
  return dbg::kDbgNotSupported;
}
std::int32_t DbgGetDatabaseInfo(std::int32_t, char16_t*) { return dbg::kDbgNotSupported; }
std::int32_t DbgGetFileInfo(std::int32_t, char16_t*) { return dbg::kDbgNotSupported; }
std::int32_t DbgGetParitionInfo(char16_t*) { return dbg::kDbgNotSupported; }
std::int32_t DbgMonitorArray(std::int32_t, std::int32_t, std::int32_t) { return dbg::kDbgNotSupported; }
std::int32_t DbgMonitorDevice(std::int32_t, std::int32_t) { return dbg::kDbgNotSupported; }
std::int32_t DbgMonitorError(std::int32_t) { return dbg::kDbgNotSupported; }
std::int32_t DbgMonitorHangups(std::int32_t, std::int32_t) { return dbg::kDbgNotSupported; }
std::int32_t DbgMonitorVar(std::int32_t, std::int32_t, std::int32_t) { return dbg::kDbgNotSupported; }

}  // extern "C"
