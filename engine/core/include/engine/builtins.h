// Builtin dispatch: the 763-slot builtin table, the call globals, the result
// and the helpers builtins use to read arguments and set results.
//
// Numbers travel as numbers: an argument that is a number reaches the
// builtin as one, its text written only when someone asks for it (bi_arg,
// a trace, an error line), and a builtin that gives a number (bi_ret_int)
// leaves it as one, written only when its result is read as a text. Texts
// are read where they lie. Builtins read their arguments only through the
// accessors below.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/text.h"
#include "kx/builtins.h"

using kx::kBuiltinCount;
using Builtin = kx::Builtin;
constexpr int kMaxBuiltinArgs = 16;
using BuiltinHandler = void (*)();

struct TaskContext;

// What the running call leaves to its end, when its task's stack is the
// call's own again (see task_push_call_value, JumpToOnsignal).
constexpr std::uint8_t kCallValueGiven = 0x01, kCallToHandler = 0x02, kCallEventsWait = 0x04;

// One argument: a number whose text is its decimal writing (Value; the text
// is null until it is written), a text with its integer reading (Reading),
// or a text alone (Text).
enum class ArgKind : std::uint8_t { Value, Reading, Text };
constexpr std::uint32_t kArgLenUncounted = 0xFFFFFFFF;
struct BuiltinArg {
  const char16_t* text;
  std::int32_t number;   // Value, Reading: the text's integer reading
  std::uint32_t len;     // the text's length, or kArgLenUncounted
  ArgKind kind;
};
// Argument places: a call's, and those of the builtins run inside an
// expression on its arguments' way.
constexpr int kArgPlaces = 48;

struct BuiltinCall {
  int number = -1;      // builtin or plug-in function number of the call
  int argc = 0;
  BuiltinArg* args = places;   // the call's arguments, argc of them
  int current = -1;     // builtin running now, -1 when none
  // The task whose builtin, plug-in or object call runs (null when none),
  // the depth while it runs and the end of its arguments' items above it.
  TaskContext* task = nullptr;
  std::uint32_t first = 0, end = 0;
  std::uint8_t atEnd = 0;   // kCall... flags
  std::u16string value;     // the call's value given while it ran
  BuiltinArg places[kArgPlaces] = {};
  char16_t writings[kArgPlaces][12] = {};   // numbers' texts, by place
};
extern BuiltinCall g_call;

// The decimal writing of argument k, a Value whose text is not written yet.
const char16_t* bi_arg_write(int k);

// Whether the call has argument k (from 0).
inline bool bi_has(int k) { return static_cast<unsigned>(k) < static_cast<unsigned>(g_call.argc); }
// Argument k's text; the empty text when the call has no such argument.
inline const char16_t* bi_arg(int k) {
  if (!bi_has(k)) return u"";
  const char16_t* s = g_call.args[k].text;
  return s ? s : bi_arg_write(k);
}
// Argument k's integer reading; 'fallback' when the call has no such argument.
inline std::int32_t bi_int(int k, std::int32_t fallback) {
  if (!bi_has(k)) return fallback;
  const BuiltinArg& a = g_call.args[k];
  return a.kind != ArgKind::Text ? a.number : text_to_int(a.text);
}
// Argument k's length in characters.
inline std::size_t bi_arg_len(int k) {
  if (!bi_has(k)) return 0;
  BuiltinArg& a = g_call.args[k];
  if (a.len == kArgLenUncounted) a.len = static_cast<std::uint32_t>(u16len(bi_arg(k)));
  return a.len;
}

// The running builtin's result: none (the empty text), a number, or a text.
enum class ResultKind : std::uint8_t { Empty, Number, Text };
struct BuiltinResult {
  ResultKind kind = ResultKind::Empty;
  std::int32_t number = 0;
  std::uint32_t len = 0;   // Text: its length
  // Text: where it lies, the result buffer, or (a piece an expression step
  // stores or pushes at once) its argument's text, ended by 'len' alone
  const char16_t* text = nullptr;
};
extern BuiltinResult g_result;

// A builtin that only computes: it neither fails, waits, reads nor writes
// anything but its arguments and its result, for any count of arguments
// from 'least' to 'most' that the compiler lets a call pass. The
// interpreter may run such a builtin inside an expression, on its arguments
// where they lie, without its trace (it does not while builtins are traced).
struct PureArgs {
  std::uint8_t least = 0xFF, most = 0;
};
constexpr PureArgs kAnyArgs{0, kMaxBuiltinArgs};

struct BuiltinEntry {
  Builtin builtin;
  BuiltinHandler fn;
  PureArgs pure = {};
};

const char* builtin_name(int n);   // "bi_%d" for a number without a name
// Installs the handler of a builtin, or of each row (modules do this in their
// start steps); a handler installed without 'pure' takes the mark away.
bool bi_register(Builtin b, BuiltinHandler fn, PureArgs pure = {});
void bi_register(std::initializer_list<BuiltinEntry> rows);
// Slot of a builtin by name, -1 when unknown.
int builtin_slot(const char* name);
BuiltinHandler bi_handler(int n);
// By builtin number: the handlers of builtins that only compute (null for
// the others), and the counts of arguments for which they do.
extern BuiltinHandler g_pure_handlers[kBuiltinCount];
extern PureArgs g_pure_args[kBuiltinCount];
// The handler of builtin n where a call of it with 'nargs' arguments only
// computes (see PureArgs), else null.
inline BuiltinHandler bi_pure(unsigned n, unsigned nargs) {
  if (n >= static_cast<unsigned>(kBuiltinCount)) return nullptr;
  const PureArgs p = g_pure_args[n];
  return nargs >= p.least && nargs <= p.most ? g_pure_handlers[n] : nullptr;
}

bool in_builtin();
// Whether t is inside its own builtin, plug-in or object call.
inline bool in_call_of(const TaskContext* t) { return t && g_call.task == t; }
void bi_dispatch();
// Runs 'fn', the pure handler of builtin n, on the argc arguments at
// g_call.args as bi_dispatch would, without its traces (so only while
// builtins are not traced): g_result is its result.
inline void bi_run_pure(BuiltinHandler fn, unsigned n, int argc) {
  g_call.number = static_cast<int>(n);
  g_call.argc = argc;
  g_result.kind = ResultKind::Empty;
  fn();
}

// The result as a text (a number's writing made now), and its length.
const char16_t* bi_result();
std::size_t bi_result_len();
inline bool bi_result_number(std::int32_t& value) {
  value = g_result.number;
  return g_result.kind == ResultKind::Number;
}
inline void bi_ret_empty() { g_result.kind = ResultKind::Empty; }
inline void bi_ret_int(long v) {
  g_result.number = static_cast<std::int32_t>(v);
  g_result.kind = ResultKind::Number;
}
inline void bi_ret_bool(bool v) { bi_ret_int(v); }
void bi_ret_str(const char16_t* s);
void bi_ret_strn(const char16_t* s, std::size_t n);
void bi_ret_utf8(const std::string& s);
void bi_ret_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A builtin registered with a form of it that steps run in place of its
// handler (the kinds below); the handler runs the same form.
template <class Form>
struct FormEntry {
  Builtin builtin;
  Form form;
  BuiltinHandler fn;
  PureArgs pure;
};

// A builtin that only computes on numbers: it reads its first two
// arguments as integers (0 for one the call does not give; it reads no
// others) and gives a number. Registered by this form, its handler is made
// from it, and expression steps run it on their numbers as they run a
// binary operator.
using NumericForm = std::int32_t (*)(std::int32_t a, std::int32_t b);
template <NumericForm F>
void numeric_handler() {
  bi_ret_int(F(bi_int(0, 0), bi_int(1, 0)));
}
using NumericEntry = FormEntry<NumericForm>;
template <NumericForm F>
constexpr NumericEntry numeric_builtin(Builtin b, PureArgs pure = kAnyArgs) {
  return NumericEntry{b, F, &numeric_handler<F>, pure};
}
void bi_register(std::initializer_list<NumericEntry> rows);
// By builtin number: the numeric forms (null for builtins without one).
extern NumericForm g_numeric_forms[kBuiltinCount];

// A builtin that computes a number from its first two arguments' texts (the
// empty text for one the call does not give; it reads no others).
// Registered by this form, its handler is made from it, and expression
// steps run it on texts where they lie, as a binary operator.
using TextsForm = std::int32_t (*)(std::u16string_view a, std::u16string_view b);
template <TextsForm F>
void texts_handler() {
  bi_ret_int(F(std::u16string_view(bi_arg(0), bi_arg_len(0)), std::u16string_view(bi_arg(1), bi_arg_len(1))));
}
using TextsEntry = FormEntry<TextsForm>;
template <TextsForm F>
constexpr TextsEntry texts_builtin(Builtin b, PureArgs pure = kAnyArgs) {
  return TextsEntry{b, F, &texts_handler<F>, pure};
}
void bi_register(std::initializer_list<TextsEntry> rows);
// By builtin number: the texts forms (null for builtins without one).
extern TextsForm g_texts_forms[kBuiltinCount];

// A builtin whose result is a piece of its first argument's text, found from
// that text and its next two arguments read as integers (0 for one not
// given) among 'argc' arguments; a piece without data is no result (the
// empty text). Its handler calls it (registered with its form), and
// expression steps that store or push the result take the piece where it
// lies, not copied into the result buffer.
using PieceForm = std::u16string_view (*)(std::u16string_view s, std::int32_t a, std::int32_t b, int argc);
using PieceEntry = FormEntry<PieceForm>;
void bi_register(std::initializer_list<PieceEntry> rows);
// By builtin number: the piece forms (null for builtins without one).
extern PieceForm g_piece_forms[kBuiltinCount];
// The result of a piece form: the piece where it lies (none: the empty text).
void bi_ret_piece(std::u16string_view piece);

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
// Makes argument k + 1 the text 'held' for the rest of the call (a builtin
// that starts its task again keeps copies of its arguments).
void bi_hold_arg(int k, const std::u16string& held);

void RewindBuiltin(int taskNr);
bool VariableOnPymStart();
void VariableOnPymStop();

// Plug-in and object calls are served by their modules when present.
using PluginCallFn = void (*)(unsigned fn);
extern PluginCallFn g_plugin_call;

// Builtins kept in the engine core.
void register_core_builtins();
