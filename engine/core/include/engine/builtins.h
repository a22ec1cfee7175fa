// Builtin dispatch: the 763-slot builtin table, the call globals, the result
// buffer and the helpers builtins use to read arguments and set results.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "kx/builtins.h"

using kx::kBuiltinCount;
using Builtin = kx::Builtin;
constexpr int kMaxBuiltinArgs = 16;
using BuiltinHandler = void (*)();

struct TaskContext;

// What the running call leaves to its end, when its task's stack is the
// call's own again (see task_push_call_value, JumpToOnsignal).
constexpr std::uint8_t kCallValueGiven = 0x01, kCallToHandler = 0x02, kCallEventsWait = 0x04;

struct BuiltinCall {
  int number = -1;      // builtin or plug-in function number of the call
  int argc = 0;
  const char16_t* args[kMaxBuiltinArgs] = {};
  std::int32_t ints[kMaxBuiltinArgs] = {};
  int current = -1;     // builtin running now, -1 when none
  // The task whose builtin, plug-in or object call runs (null when none),
  // the depth while it runs and the end of its arguments' items above it.
  TaskContext* task = nullptr;
  std::uint32_t first = 0, end = 0;
  std::uint8_t atEnd = 0;   // kCall... flags
  std::u16string value;     // the call's value given while it ran
};
extern BuiltinCall g_call;

struct BuiltinEntry {
  Builtin builtin;
  BuiltinHandler fn;
};

const char* builtin_name(int n);   // "bi_%d" for a number without a name
// Installs the handler of a builtin, or of each row (modules do this in their
// start steps).
bool bi_register(Builtin b, BuiltinHandler fn);
void bi_register(std::initializer_list<BuiltinEntry> rows);
// Slot of a builtin by name, -1 when unknown.
int builtin_slot(const char* name);
BuiltinHandler bi_handler(int n);

// A builtin's stack form: the interpreter runs it on the call's 'nargs'
// arguments where they lie on the value stack, and it leaves the builtin's
// result in their place, as the call would (without the result buffer and
// the call globals). Only for builtins that neither fail, wait nor write
// anything else, and only while builtins are not traced. False, with nothing
// changed but arguments' numbers written as text, when the form does not
// take the call; the builtin then runs as usual. Registering another
// handler for the builtin drops its stack form.
using StackForm = bool (*)(TaskContext* t, unsigned nargs);
void bi_register_stack_form(Builtin b, StackForm fn);
extern StackForm g_stack_forms[kBuiltinCount];
bool in_builtin();
// Whether t is inside its own builtin, plug-in or object call.
inline bool in_call_of(const TaskContext* t) { return t && g_call.task == t; }
void bi_dispatch();

// Result of the running builtin; its length, and whether it is the decimal
// writing of a number (which).
const char16_t* bi_result();
std::size_t bi_result_len();
bool bi_result_number(std::int32_t& value);
void bi_ret_empty();
void bi_ret_bool(bool v);
void bi_ret_int(long v);
void bi_ret_str(const char16_t* s);
void bi_ret_strn(const char16_t* s, std::size_t n);
void bi_ret_utf8(const std::string& s);
void bi_ret_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void bi_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void bi_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Inside a builtin of a task: bi_error; otherwise a plain log error.
void log_errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ANSI form of argument k + 1 (slot k); the short form is cut to 127 bytes.
const std::string& bi_arg_ansi(int k);
const std::string& bi_arg_ansi_short(int k);
// UTF-8 form of argument k + 1 (slot k), empty when absent: file names.
std::string bi_arg_utf8(int k);
int wide_to_ansi(std::string& out, const char16_t* text, std::size_t limit);

void RewindBuiltin(int taskNr);
bool VariableOnPymStart();
void VariableOnPymStop();

// Plug-in and object calls are served by their modules when present.
using PluginCallFn = void (*)(unsigned fn);
extern PluginCallFn g_plugin_call;

// Builtins kept in the engine core.
void register_core_builtins();
