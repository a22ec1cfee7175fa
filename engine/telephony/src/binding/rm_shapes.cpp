// The three shapes of a resource builtin and the helpers family bodies use.
#include "telephony/rm_builtin.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/trace.h"
#include "platform/text.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/pymtask.h"
#include "velim/dev.h"

namespace {

// Takes a resource builtin from its device to its result. A shape obtains the current task's
// device, checks that it is idle if asked, runs the family's operation on it, then waits for the
// device or returns the answer, which is also stored on the device. A suspended step ends the
// builtin with no result set, while a failed one gives false, -1 or an empty string. The log
// helpers swap the engine's current-task globals for the length of one call and put them back.
constexpr const char* kAllDigits = "0123456789#*";

// The current task's device after step 1 and the idle check; null: the
// builtin ends (failure value already set unless the task is suspended).
CPymDev* take_idle(RESTYPE type, RmKind kind, bool idle) {
  CPymDev* elem = rm_take(type, kind);
  if (!elem) return nullptr;
  // rm_take sets a failure value for its own failures only, so a failed idle check has to set one
  // here.
  if (idle && !elem->CheckIdle()) {
    rm_fail(kind);
    return nullptr;
  }
  return elem;
}

// Runs fn with 'task' as the stamped task of the log lines it writes.
template <class Fn>
void as_task(int task, Fn fn) {
  TaskContext* saved = g_cur_task;
  const int savedNr = g_cur_task_nr;
  // An unknown task number changes nothing: fn still runs, under the caller's task.
  if (TaskContext* t = task_by_number(task)) {
    g_cur_task = t;
    g_cur_task_nr = task;
  }
  fn();
  g_cur_task = saved;
  g_cur_task_nr = savedNr;
}

}  // namespace

void rm_fail(RmKind kind) {
  if (kind == RmKind::Bool) bi_ret_bool(false);
  else if (kind == RmKind::Int) bi_ret_int(-1);
  else bi_ret_empty();
}

CPymDev* rm_take(RESTYPE type, RmKind failKind) {
  bool pending = false;
  CPymDev* elem = nullptr;
  if (!get_task_dev(type, &pending, true, true, true)) {
    rm_fail(failKind);
    return nullptr;
  }
  if (pending) return nullptr;
  // HasDev is tested here because the shapes dereference elem->Dev() without a check of their own.
  if (!task_current_elem(g_cur_task_nr, type, &elem) || !elem->HasDev()) {
    rm_fail(failKind);
    return nullptr;
  }
  return elem;
}

RmStep rm_need_dev(RESTYPE type) {
  bool pending = false;
  if (!get_task_dev(type, &pending, true, true, true)) return RmStep::Fail;
  return pending ? RmStep::Suspended : RmStep::Go;
}

void rm_command(RESTYPE type, RmCommandFn op, int timeout, bool stateWait) {
  CPymDev* elem = take_idle(type, RmKind::Bool, true);
  if (!elem) return;
  const RmStep step = op(*elem, *elem->Dev());
  if (step == RmStep::Suspended) return;
  // After a failed step there is no completion to wait for, so the && keeps wait_dev from running
  // and the result is false.
  const bool ok = step == RmStep::Go && wait_dev(type, timeout, true, stateWait);
  rm_ret_bool(*elem, ok);
}

// Differs from rm_command in that op itself reports, through pending, whether there is anything to
// wait for.
void rm_command_pending(RESTYPE type, RmPendingFn op) {
  CPymDev* elem = take_idle(type, RmKind::Bool, true);
  if (!elem) return;
  bool pending = false;
  const RmStep step = op(*elem, *elem->Dev(), &pending);
  if (step == RmStep::Suspended) return;
  const bool ok = step == RmStep::Go && wait_dev_pending(type, pending);
  rm_ret_bool(*elem, ok);
}

void rm_query_bool(RESTYPE type, RmBoolQuery q, bool idle) {
  CPymDev* elem = take_idle(type, RmKind::Bool, idle);
  bool value = false;
  if (elem) rm_ret_bool(*elem, q(*elem, *elem->Dev(), &value) && value);
}

void rm_query_int(RESTYPE type, RmIntQuery q, bool idle) {
  CPymDev* elem = take_idle(type, RmKind::Int, idle);
  int value = 0;
  // A failed query gives the same -1 as rm_fail, so a query whose real answer is -1 looks like a
  // failure.
  if (elem) rm_ret_int(*elem, q(*elem, *elem->Dev(), &value) ? value : -1);
}

void rm_query_str(RESTYPE type, RmStrQuery q, bool idle) {
  CPymDev* elem = take_idle(type, RmKind::Str, idle);
  std::string value;
  if (elem) rm_ret_ansi(*elem, q(*elem, *elem->Dev(), &value) ? value.c_str() : "");
}

void rm_ret_bool(CPymDev& elem, bool value) {
  elem.SetBoolResult(value);
  bi_ret_bool(value);
}

void rm_ret_int(CPymDev& elem, int value) {
  elem.SetIntResult(value);
  bi_ret_int(value);
}

void rm_ret_ansi(CPymDev& elem, const char* text) {
  elem.SetStrResult(text);
  bi_ret_ansi(text);
}

void bi_ret_ansi(const char* text) { bi_ret_str(plat::AnsiToU16(text ? text : "").c_str()); }

int rm_arg_int(int k, int fallback) { return bi_int(k, fallback); }

// A missing argument or one that starts with '+' means all twelve digits; an empty argument stays
// an empty set.
const char* rm_term_digits(int k) {
  if (k >= g_call.argc || bi_arg(k)[0] == u'+') return kAllDigits;
  return bi_arg_ansi(k).c_str();
}

RESTYPE family_type(const char* name) {
  static const struct {
    const char* prefix;
    RESTYPE type;
  } kPrefixes[] = {{"Trunk", RESTYPE_Trunk}, {"Media", RESTYPE_Media}, {"Fax", RESTYPE_Fax},
                   {"Vr", RESTYPE_VR},       {"Tts", RESTYPE_TTS},     {"Conf", RESTYPE_Conf}};
  for (const auto& p : kPrefixes) {
    const std::size_t n = std::strlen(p.prefix);
    // The capital after the prefix ends the family name: "FaxSend" is Fax, "Faxes" is not. The
    // strncmp comes first because its match proves that name[n] is within the string.
    if (std::strncmp(name, p.prefix, n) == 0 && name[n] >= 'A' && name[n] <= 'Z') return p.type;
  }
  return RESTYPE_Undefined;
}

RESTYPE cur_family_type() { return family_type(builtin_name(g_call.current)); }

void rm_warningf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = plat::PrintfV(fmt, ap);
  va_end(ap);
  // The finished text goes through "%s" so that a percent sign in it is not read as a format
  // again.
  if (in_builtin() && g_cur_task) bi_warning("%s", msg.c_str());
  else log_warning("%s", msg.c_str());
}

void rm_task_trace(int task, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = plat::PrintfV(fmt, ap);
  va_end(ap);
  as_task(task, [&] { trace_printf("%s", msg.c_str()); });
}

void rm_task_error(int task, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = plat::PrintfV(fmt, ap);
  va_end(ap);
  as_task(task, [&] { log_error("%s", msg.c_str()); });
}

bool rm_task_step(int task, const std::function<bool()>& step) {
  const int builtin = g_call.current;
  // The step runs with -1 in place of the builtin's number, which is put back afterwards for the
  // caller.
  g_call.current = -1;
  bool ok = false;
  as_task(task, [&] { ok = step(); });
  g_call.current = builtin;
  return ok;
}

bool rm_suspended() { return g_cur_task && g_cur_task->state != TaskState::Exec; }
