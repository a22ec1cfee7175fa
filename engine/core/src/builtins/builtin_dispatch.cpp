// The builtin table, dispatch with its traces, and the error lines of builtins.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/builtins.h"
#include "engine/debug_hooks.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "kx/opcodes.h"
#include "platform/text.h"

// Holds the tables of builtins by number and runs the call described in g_call. bi_register fills
// the tables, and bi_dispatch empties the result, runs the handler and writes the traces around
// it. Handlers report failures through bi_error, which builds its line from the call still in
// g_call, so the arguments must stay readable until the dispatch ends. RewindBuiltin sets a task
// back to its builtin instruction so that the call is made again.
BuiltinCall g_call;
// Null for a builtin that is not registered as pure. This table and the ones below share the index
// of g_handlers and are changed together in bi_register.
BuiltinHandler g_pure_handlers[kBuiltinCount] = {};
PureArgs g_pure_args[kBuiltinCount] = {};
NumericForm g_numeric_forms[kBuiltinCount] = {};
TextsForm g_texts_forms[kBuiltinCount] = {};
PieceForm g_piece_forms[kBuiltinCount] = {};

namespace {

BuiltinHandler g_handlers[kBuiltinCount] = {};

// "a, b" for traces, "a,b" for error lines; the whole line stays below 1024.
std::string joined_args(const char* sep) {
  std::string s;
  for (int i = 0; i < g_call.argc; ++i) {
    if (i) s += sep;
    s += utf8(bi_arg(i));
    // Tested after each argument, so one long argument is cut too and the list never exceeds 900
    // bytes.
    if (s.size() > 900) {
      s.resize(900);
      break;
    }
  }
  return s;
}

void after_trace() {
  std::string line = "@B " + std::string(builtin_name(g_call.number)) + "(" + joined_args(", ");
  // Read after the handler has run: a state of Wait or Sleep means there is no result to show yet.
  TaskState st = g_cur_task ? g_cur_task->state : TaskState::Exec;
  const bool suspending = st == TaskState::Wait || st == TaskState::Sleep;
  if (suspending) line += ") Task is suspending...\n";
  else if (bi_result()[0]) line += ") = " + utf8(bi_result()) + "\n";
  else line += ")\n";
  trace_printf("%s", line.c_str());
  // Whoever drives the line (a phone, a test) may wait for a task's
  // suspension: the line reaches the file at once.
  if (suspending) log_flush_all();
}

// "name(args): message", the failure as its trace line gives it.
std::string failure_text(const char* fmt, va_list ap) {
  return std::string(builtin_name(g_call.number)) + "(" + joined_args(",") + "): " + plat::PrintfV(fmt, ap);
}

void unsupported() {
  log_error("620 Builtin function nr %d not supported by this QEL version", g_call.number);
}

}  // namespace

const char* builtin_name(int n) {
  // A number without a name gets "bi_" and the number, in a buffer that the next such call on the
  // same thread overwrites.
  static thread_local char buf[16];
  if (n >= 0 && n < kBuiltinCount && kx::kBuiltinSlots[n].name[0]) return kx::kBuiltinSlots[n].name;
  std::snprintf(buf, sizeof buf, "bi_%d", n);
  return buf;
}

bool bi_register(Builtin b, BuiltinHandler fn, PureArgs pure) {
  const int n = static_cast<int>(b);
  if (n >= kBuiltinCount) return false;
  g_handlers[n] = fn;
  // A range whose least exceeds its most marks a builtin that is not pure.
  g_pure_handlers[n] = pure.least <= pure.most ? fn : nullptr;
  g_pure_args[n] = pure;
  // Registering again drops the forms of the earlier entry, which would otherwise go on standing
  // for a handler that was replaced.
  g_numeric_forms[n] = nullptr;
  g_texts_forms[n] = nullptr;
  g_piece_forms[n] = nullptr;
  return true;
}

namespace {

// Each row's handler, and its form where the row's handler runs in steps.
template <class Form>
void register_forms(std::initializer_list<FormEntry<Form>> rows, Form (&forms)[kBuiltinCount]) {
  // The form is stored after bi_register, because that call clears it.
  for (const FormEntry<Form>& r : rows)
    if (bi_register(r.builtin, r.fn, r.pure) && r.pure.least <= r.pure.most)
      forms[static_cast<int>(r.builtin)] = r.form;
}

}  // namespace

void bi_register(std::initializer_list<BuiltinEntry> rows) {
  for (const BuiltinEntry& r : rows) bi_register(r.builtin, r.fn, r.pure);
}

void bi_register(std::initializer_list<NumericEntry> rows) { register_forms(rows, g_numeric_forms); }
void bi_register(std::initializer_list<TextsEntry> rows) { register_forms(rows, g_texts_forms); }
void bi_register(std::initializer_list<PieceEntry> rows) { register_forms(rows, g_piece_forms); }

const char16_t* bi_arg_write(int k) {
  BuiltinArg& a = g_call.args[k];
  // The argument's position within g_call.places selects its own buffer, so args has to point into
  // that array.
  char16_t* at = g_call.writings[&a - g_call.places];
  a.len = static_cast<std::uint32_t>(int_to_text(a.number, at));
  a.text = at;
  return at;
}

void bi_hold_arg(int k, const std::u16string& held) {
  BuiltinArg& a = g_call.args[k];
  // Only the pointer is kept: the caller must keep 'held' alive and unchanged while the argument
  // may be read.
  a.text = held.c_str();
  a.len = static_cast<std::uint32_t>(held.size());
}

int builtin_slot(const char* name) {
  // Goes by builtin_name, so an unnamed builtin can be looked up as "bi_" and its number.
  for (int n = 0; n < kBuiltinCount; ++n)
    if (std::strcmp(builtin_name(n), name) == 0) return n;
  return -1;
}

BuiltinHandler bi_handler(int n) { return n >= 0 && n < kBuiltinCount ? g_handlers[n] : nullptr; }

bool in_builtin() { return g_call.current >= 0; }

void bi_dispatch() {
  // Lets handlers return without setting anything, for instance after an error line, and still
  // give an empty result.
  bi_ret_empty();
  int n = g_call.number;
  if (n < 0 || n >= kBuiltinCount || !g_handlers[n]) {
    unsupported();
    return;
  }
  TaskContext* t = g_cur_task;
  // Read before the handler runs. It is set for a call repeated by RewindBuiltin, which then
  // writes no trace lines.
  bool quiet = t && t->noResult;
  if (!quiet && trace_builtins_on() && trace_inout_on())
    trace_printf("@b %s(%s)\n", builtin_name(n), joined_args(", ").c_str());
  // Marks the time inside a handler, which is how log_errorf chooses between a builtin's error
  // line and a plain log line.
  g_call.current = n;
  g_handlers[n]();
  g_call.current = -1;
  if (!quiet && trace_builtins_on()) after_trace();
  if (t) t->noResult = false;
}

void bi_error(const char* fmt, ...) {
  // With task errors off, the failure is neither traced nor counted, and the debugger is not told.
  // The result is left to the caller in either case.
  if (!task_errors_on()) return;
  va_list ap;
  va_start(ap, fmt);
  std::string text = failure_text(fmt, ap);
  va_end(ap);
  trace_printf("@F %s\n", text.c_str());
  error_count_add();
  if (g_cur_task) debug_builtin_failed(g_cur_task, text.c_str());
}

void bi_warning(const char* fmt, ...) {
  if (!task_errors_on()) return;
  va_list ap;
  va_start(ap, fmt);
  std::string text = failure_text(fmt, ap);
  va_end(ap);
  // A warning is only traced; it does not raise the error count or reach the debugger.
  trace_printf("@W %s\n", text.c_str());
}

void log_errorf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string msg = plat::PrintfV(fmt, ap);
  va_end(ap);
  // The finished message is passed through "%s", so percent signs in it are not taken as formats.
  if (in_builtin() && g_cur_task) bi_error("%s", msg.c_str());
  else log_error("%s", msg.c_str());
}

void RewindBuiltin(int taskNr) {
  TaskContext* t = task_by_number(taskNr);
  kx::Op op = kx::Op(t->code[t->instrStart]);
  if (op != kx::Op::Builtin && op != kx::Op::BuiltinX) raise_error("RewindBuiltin(%d): can't find opcode", taskNr);
  t->pc = t->instrStart;
  std::uint32_t argc = t->code[t->instrStart + 1];
  // The arguments were taken off the stack, but their items still lie above the depth, so raising
  // it makes them valid again.
  t->depth += argc;
  if (argc) {
    StackItem& last = t->items[t->depth - 1];
    // The string area must again end behind the last argument and its terminator: a text "abc" at
    // 10 puts the top at 14.
    t->strTop = last.str + static_cast<std::uint32_t>(u16len(item_text(t, last))) + 1;
  }
  t->noResult = true;
  ResumeTask(t, bi_result());
}

void register_core_builtins() {
  bi_register(Builtin::watchvar, [] { bi_error("341 Requires Debug version of QEL"); });
  bi_register(Builtin::trace, trace_builtin);
  bi_register(Builtin::log_save, [] {
    // The script receives the code itself, with 0 for success.
    int r = log_save_as(bi_arg(0), bi_int(1, 0) != 0);
    if (r != 0) bi_error("999 Failed to save log file");
    bi_ret_int(r);
  });
}
