// The AX_ builtins: objects created and released by hand, their last errors,
// and the task's queue of events.
#include "bi_args.h"
#include "engine/log.h"
#include "script_objects.h"

namespace {

// Null when no task is current, so callers must test the result before use.
TaskObjects* task_objects() { return g_cur_task ? objects_for_task(g_cur_task) : nullptr; }

// The object named by the first argument, or null.
TaskObject* object_arg(TaskObjects* objs) {
  // A missing argument reads as -1, which falls out of range like any other bad index and gives
  // null.
  int n = bi_int(0, -1);
  if (!objs || n < 0 || static_cast<std::size_t>(n) >= objs->objects.size()) return nullptr;
  return &objs->objects[n];
}

void ax_create() {
  if (bi_has(1)) return bi_error("999 Option not supported in this QEL version");
  TaskObjects* objs = task_objects();
  if (!objs) return bi_ret_str(hresult_text(E_INVALIDARG).c_str());
  unsigned n = static_cast<unsigned>(bi_int(0, -1));
  // An object that already exists is left alone and counts as success, so creating it twice does
  // no harm.
  HRESULT hr = n < objs->objects.size() && objs->objects[n].disp ? S_OK : object_create(g_cur_task, *objs, n);
  if (FAILED(hr)) return bi_ret_str(hresult_text(hr).c_str());
  bi_ret_empty();
}

void ax_delete() {
  TaskObject* o = object_arg(task_objects());
  if (!o) return bi_error("999 Object index out of range");
  DoDeleteTaskObject(*o);
  bi_ret_empty();
}

void ax_clearerror() {
  if (TaskObject* o = object_arg(task_objects())) {
    o->lastError.clear();
    o->exception = false;
    o->lastResult = S_OK;
    o->exceptionCode = 0;
  }
  bi_ret_empty();
}

void ax_error() {
  TaskObject* o = object_arg(task_objects());
  if (!o) return bi_ret_empty();
  switch (bi_int(1, 0)) {
    case 0: {
      // Cut to the longest string a script can hold.
      std::u16string e = o->lastError.substr(0, static_cast<std::size_t>(max_string_length()));
      return bi_ret_str(e.c_str());
    }
    case 1: return bi_ret_int(FAILED(o->lastResult) ? 1 : 0);
    // The low 16 bits are the code part of an HRESULT: 0x80070057 gives 87. Option 3 gives the
    // whole value, which is negative for a failure.
    case 2: return bi_ret_int(o->lastResult & 0xFFFF);
    case 3: return bi_ret_int(o->lastResult);
    case 4: return bi_ret_int(o->exception ? 1 : 0);
    case 5: return bi_ret_int(o->exceptionCode);
    case 6: return bi_ret_int(o->exceptionCode & 0xFFFF);
    default: return bi_ret_int(0);
  }
}

// Events queued meanwhile start at the next object instruction or doevent.
void ax_deferevents() {
  TaskObjects* objs = task_objects();
  if (!objs) return bi_ret_int(0);
  int k = bi_int(0, 0);
  // Only the sign of the argument counts. From 0, the arguments 5, 1 and -1 give depths 1, 2 and
  // 1, and 0 clears the count at once. Events stay queued while the depth is above 0, and it
  // cannot fall below 0.
  if (k == 0) objs->handlerDepth = 0;
  else if (k < 0 && objs->handlerDepth > 0) --objs->handlerDepth;
  else if (k > 0) ++objs->handlerDepth;
  bi_ret_int(objs->handlerDepth);
}

void ax_eventcount() {
  TaskObjects* objs = task_objects();
  bi_ret_int(objs ? static_cast<long>(objs->events.size()) : 0);
}

void ax_clearevents() {
  if (TaskObjects* objs = task_objects()) objs->events.clear();
  bi_ret_empty();
}

// The initializer runs at program start and enters the functions in the builtin table; the
// variable exists only to trigger it.
[[maybe_unused]] const bool g_registered = [] {
  bi_register({
      {Builtin::AX_create, ax_create}, {Builtin::AX_delete, ax_delete},
      {Builtin::AX_clearerror, ax_clearerror}, {Builtin::AX_error, ax_error},
      {Builtin::AX_deferevents, ax_deferevents}, {Builtin::AX_eventcount, ax_eventcount},
      {Builtin::AX_clearevents, ax_clearevents},
  });
  return true;
}();

}  // namespace
