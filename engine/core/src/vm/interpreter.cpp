// run_instruction: one instruction of one task. The program was verified at
// load (opcodes, operand numbers, jump targets), so operands are used as they
// stand; only what depends on the run (stack depth, string room, indexes held
// in values) is checked here.
//
// Compiled twice: for libengine as it stands, and for the debugging build
// with QEL_DEBUG_HOOKS, where line marks run as instructions and call the
// debugger's hooks (interp_hooks.h), as do cut stores, indexes out of bounds
// and restarts. libengine's build has none of these calls.
#include <array>
#include <cstring>

#include "engine/builtins.h"
#include "engine/interp.h"
#include "engine/log.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "builtin_args.h"
#include "expr_eval.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"
#include "loop_ops.h"
#include "object_calls.h"
#include "quick_ops.h"
#include "stack_ops.h"

#ifdef QEL_DEBUG_HOOKS
#include "interp_hooks.h"

InterpHooks g_interp_hooks{};
std::atomic<bool> g_interp_attention{false};
#endif

namespace {

#ifdef QEL_DEBUG_HOOKS
constexpr bool kKeepsLineMarks = true;

[[gnu::noinline, gnu::cold]] void report_cut(TaskContext* t, unsigned v) {
  if (g_interp_hooks.truncated) g_interp_hooks.truncated(t, v);
}

// A store into variable v; 'cut' when the variable's length cut it.
[[gnu::always_inline]] inline void stored_var(TaskContext* t, unsigned v, bool cut) {
  if (cut) [[unlikely]] report_cut(t, v);
}

// A number stored into variable v: a cut writing is kept as a sized text.
[[gnu::always_inline]] inline void stored_number(TaskContext* t, unsigned v) {
  stored_var(t, v, t->varNumbers[v].known == VarKnown::Sized);
}

[[gnu::noinline, gnu::cold]] void report_index(TaskContext* t, unsigned a, std::int32_t i) {
  if (g_interp_hooks.index_range) g_interp_hooks.index_range(t, a, i);
}

[[gnu::always_inline]] inline void at_line(TaskContext* t, std::uint32_t mark) {
  if (g_interp_attention.load(std::memory_order_relaxed) && g_interp_hooks.line) [[unlikely]]
    g_interp_hooks.line(t, mark);
}

void report_restart(TaskContext* t) {
  if (g_interp_hooks.restarted) g_interp_hooks.restarted(t);
}

[[gnu::always_inline]] inline bool attention() { return g_interp_attention.load(std::memory_order_relaxed); }

// Control goes on at 'to' after a step of a running task: where that is at
// or before the step's start (a loop's jump back, a call or a return to an
// earlier place) the hook may stop the task there (true).
[[gnu::noinline, gnu::cold]] bool stop_back(TaskContext* t, std::uint32_t to) {
  return t->state == TaskState::Exec && g_interp_hooks.back && g_interp_hooks.back(t, to);
}
[[gnu::always_inline]] inline bool went_back(TaskContext* t, std::uint32_t to) {
  if (attention() && to <= t->instrStart) [[unlikely]] return stop_back(t, to);
  return false;
}
#else
constexpr bool kKeepsLineMarks = false;
inline void stored_var(TaskContext*, unsigned, bool) {}
inline void stored_number(TaskContext*, unsigned) {}
inline void report_index(TaskContext*, unsigned, std::int32_t) {}
inline void at_line(TaskContext*, std::uint32_t) {}
inline void report_restart(TaskContext*) {}
constexpr bool attention() { return false; }
constexpr bool went_back(TaskContext*, std::uint32_t) { return false; }
#endif

using quick::go_on;
using quick::kDigitPushLength;
using quick::Step;
using quick::take_literal;
using quick::take_var;
using kx::ReadI16;
using kx::ReadU16;
using kx::ReadU32;

// What a step that stopped the task gives back instead of the next instruction.
constexpr std::uint32_t kStopped = 0xFFFFFFFF;

// Length in characters of a text operand at p (unaligned UTF-16LE).
inline std::size_t code_text_len(const std::uint8_t* p) {
  std::size_t n = 0;
  while (p[2 * n] | p[2 * n + 1]) ++n;
  return n;
}

// A literal: its length, and its value when it is at most nine plain digits.
[[gnu::always_inline]] inline void push_literal(TaskContext* t, const std::uint8_t* p, std::uint32_t pc) {
  const LiteralScan lit = scan_literal(p);
  t->pc = pc + 3 + 2 * static_cast<std::uint32_t>(lit.len);
  if (push_bytes(t, p, lit.len) && lit.digits) mark_number(t, static_cast<std::int32_t>(lit.value));
}

[[gnu::always_inline]] inline bool push_var(TaskContext* t, unsigned v) { return push_slot(t, var_slot(t, v)); }

// Room enough to push a variable's text or number.
[[gnu::always_inline]] inline std::size_t var_room(TaskContext* t, unsigned v) { return slot_room(var_slot(t, v)); }

// Whether the pushes of any joined step fit, whatever its variables; when
// not, room_for tells for the step at hand.
[[gnu::always_inline]] inline bool joins_fit(const TaskContext* t) {
  return t->strTop <= t->quickStrTop && t->depth <= t->quickDepth;
}

// Whether the pushes of every step of the loop whose stretch starts at
// 'stretch' fit (see loop_ops.h): those of any joined step, and the most its
// expression steps take.
[[gnu::always_inline]] inline bool loop_fits(const TaskContext* t, std::uint32_t stretch) {
  const ExprOp& room = t->exprOps[stretch];
  return joins_fit(t) && room_for(t, room.var, static_cast<std::uint32_t>(room.k));
}

// Two integer operands: b = top, a = second; both popped.
inline bool pop_ints(TaskContext* t, std::int32_t& a, std::int32_t& b) {
  if (t->depth < 2) {
    stack_underflow(t);
    return false;
  }
  b = item_int(t, t->items[t->depth - 1]);
  a = item_int(t, t->items[t->depth - 2]);
  t->depth -= 2;
  t->strTop = t->items[t->depth].mark;
  return true;
}

// A comparison by its code, from eq to le: a table of whether it holds when
// a is less than, equal to or greater than b (bits 0, 1, 2).
[[gnu::always_inline]] inline bool compare(Step op, std::int32_t a, std::int32_t b) {
  static_assert(quick::code_of(Step::Le) - quick::code_of(Step::Eq) == 5);
  static constexpr std::uint8_t kHolds[] = {
      0b010,  // eq
      0b101,  // ne
      0b100,  // gt
      0b001,  // lt
      0b110,  // ge
      0b011,  // le
  };
  unsigned outcome = static_cast<unsigned>((a > b) - (a < b) + 1);
  return (kHolds[quick::code_of(op) - quick::code_of(Step::Eq)] >> outcome) & 1;
}

// a op b for +, -, *, / and mod, by its code or the stored form a later join
// may have given it; false for / and mod by 0, whose result is the empty text.
[[gnu::always_inline]] inline bool int_op(Step op, std::int32_t a, std::int32_t b, std::int32_t& r) {
  switch (op) {
    case Step::Add: case Step::AddStore: case Step::AddRet: r = wrap(std::int64_t(a) + b); return true;
    case Step::Sub: case Step::SubStore: case Step::SubRet: r = wrap(std::int64_t(a) - b); return true;
    case Step::Mul: case Step::MulStore: case Step::MulRet: r = wrap(std::int64_t(a) * b); return true;
    case Step::Div:
      if (b == 0) return false;
      r = b == -1 ? wrap(-std::int64_t(a)) : a / b;
      return true;
    default:
      if (b == 0) return false;
      r = b == -1 ? 0 : a % b;
      return true;
  }
}

[[gnu::always_inline]] inline void push_int_op(TaskContext* t, Step op, std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (int_op(op, a, b, r)) push_value(t, r);
  else push_bytes(t, u"", 0);
}

// +, - or * (joins that store their result take no other), by the low bits
// their codes and stored forms share.
[[gnu::always_inline]] inline std::int32_t arith3(Step op, std::int32_t a, std::int32_t b) {
  static_assert((quick::code_of(Step::Add) & 3) == 1 && (quick::code_of(Step::AddStore) & 3) == 1 &&
                (quick::code_of(Step::Sub) & 3) == 2 && (quick::code_of(Step::SubStore) & 3) == 2 &&
                (quick::code_of(Step::Mul) & 3) == 3 && (quick::code_of(Step::MulStore) & 3) == 3 &&
                (quick::code_of(Step::AddRet) & 3) == 1 && (quick::code_of(Step::SubRet) & 3) == 2 &&
                (quick::code_of(Step::MulRet) & 3) == 3);
  unsigned k = quick::code_of(op) & 3;
  std::int64_t r = k == 1 ? std::int64_t(a) + b : k == 2 ? std::int64_t(a) - b : std::int64_t(a) * b;
  return wrap(r);
}

[[gnu::always_inline]] inline bool is_compare(Step op) { return op >= Step::Eq && op <= Step::Le; }

[[gnu::always_inline]] inline void arith(TaskContext* t, Step op) {
  std::int32_t a, b;
  if (!pop_ints(t, a, b)) return;
  if (is_compare(op)) push_truth(t, compare(op, a, b));
  else push_int_op(t, op, a, b);
}

// Text equality of the two top items.
bool top_texts_equal(TaskContext* t) {
  StackItem& ib = t->items[t->depth - 1];
  StackItem& ia = t->items[t->depth - 2];
  if (item_is_value(ia) && item_is_value(ib)) return ia.aux == ib.aux;
  std::size_t la = item_len(t, ia);
  if (la != item_len(t, ib)) return false;
  const char16_t* a = item_text(t, ia);
  const char16_t* b = item_text(t, ib);
  return chars_equal(a, b, la);
}

void str_compare(TaskContext* t, bool wantEqual) {
  if (t->depth < 2) return stack_underflow(t);
  bool eq = top_texts_equal(t);
  pop_items(t, 2);
  push_truth(t, eq == wantEqual);
}

void concat(TaskContext* t) {
  if (t->depth < 2) return stack_underflow(t);
  StackItem& ia = t->items[t->depth - 2];
  StackItem& ib = t->items[t->depth - 1];
  if (ia.kind == kItemBorrowed) task_keep_items(t, t->depth - 2, t->depth - 1);
  char16_t* a = t->strings.data() + ia.str;
  const char16_t* b = item_text(t, ib);
  item_text(t, ia);
  std::size_t la = item_len(t, ia), lb = item_len(t, ib);
  std::size_t max = static_cast<std::size_t>(max_string_length());
  std::size_t n = la + lb < max ? la + lb : max;
  if (ia.kind != kItemReturn && ia.kind != kItemLink && ia.str != 0 && ib.str >= ia.str + la + 1) {
    if (n > la) std::memmove(a + la, b, (n - la) * 2);
    a[n] = 0;
    ia.kind = kItemString;
    ia.len = static_cast<std::uint32_t>(n);
    t->depth -= 1;
    t->strTop = ia.str + static_cast<std::uint32_t>(n) + 1;
    return;
  }
  // Operands that are not laid out one after the other: build the text at the top.
  std::u16string joined(a, la);
  joined.append(b, lb);
  joined.resize(n);
  pop_items(t, 2);
  push_bytes(t, joined.data(), n);
}

[[gnu::always_inline]] inline void assign(TaskContext* t, unsigned v) {
  if (t->depth < 1) return stack_underflow(t);
  stored_var(t, v, assign_slot(t, var_slot(t, v)));
}

[[gnu::always_inline]] inline void incdec(TaskContext* t, unsigned v, int delta, bool post) {
  Slot s = var_slot(t, v);
  std::int32_t old = slot_int(s);
  if (post && !push_slot(t, s)) return;
  std::int32_t value = wrap(std::int64_t(old) + delta);
  bool whole = store_int(s, value);
  stored_var(t, v, !whole);
  if (post) return;
  if (whole) push_value(t, value);
  else push_bytes(t, s.text, s.cap);
}

// Pushes element i of array a, the top item, which is popped.
[[gnu::always_inline]] inline void push_element(TaskContext* t, unsigned a) {
  if (t->depth < 1) return stack_underflow(t);
  std::int32_t i = item_int(t, t->items[t->depth - 1]);
  pop_items(t, 1);
  Slot e;
  if (element_slot(t, a, i, e)) {
    push_slot(t, e);
    return;
  }
  log_error("617 array index =%d out of bounds", i);
  report_index(t, a, i);
  push_bytes(t, u"", 0);
}

// Stores the top item in element i of array a, i the second; both are
// popped. False when i is out of bounds (the error is logged).
[[gnu::always_inline]] inline bool store_element(TaskContext* t, unsigned a, Slot& e) {
  std::int32_t i = item_int(t, t->items[t->depth - 2]);
  if (!element_slot(t, a, i, e)) {
    log_error("617 array index=%d out of bounds", i);
    report_index(t, a, i);
    pop_items(t, 2);
    return false;
  }
  assign_slot(t, e);
  pop_items(t, 2);
  return true;
}

// The instruction after an array store pushes the stored value.
[[gnu::always_inline]] inline void store_element_push(TaskContext* t, unsigned a) {
  if (t->depth < 2) return stack_underflow(t);
  Slot e;
  if (store_element(t, a, e)) push_slot(t, e);
  else push_bytes(t, u"", 0);
}

void push_indirect(TaskContext* t, std::int32_t k) {
  unsigned n = static_cast<std::uint16_t>(k);
  if (n >= t->varCount) {
    log_error("618 indirect variable=%d out of bounds", static_cast<int>(n));
    push_bytes(t, u"", 0);
    return;
  }
  push_var(t, n);
}

void assign_indirect(TaskContext* t, std::int32_t k) {
  unsigned n = static_cast<std::uint16_t>(k);
  if (n >= t->varCount) {
    log_error("618 indirect variable nr=%d out of bounds", static_cast<int>(n));
    return;
  }
  assign(t, n);
}

constexpr std::uint32_t kLineLength = kx::FixedLength(quick::code_of(Step::Line));

// Past a line mark, which the loader made a Skip to where control goes on.
[[gnu::always_inline]] inline std::uint32_t past_line(const std::uint8_t* code, std::uint32_t at) {
  return Step(code[at]) == Step::Skip ? ReadU32(code + at + 1) : at;
}


// Whether a call of n arguments, which lie on the stack, can make its
// frame; when not, the task is stopped as the call stops it.
[[gnu::always_inline]] inline bool call_fits(TaskContext* t, unsigned nargs) {
  if (t->depth + 2 > t->stackCapacity) [[unlikely]] {
    stack_overflow(t);
    return false;
  }
  if (nargs > t->depth) [[unlikely]] {
    stack_underflow(t);
    return false;
  }
  return true;
}

// Whether the frame whose link is item f lies whole below the top. Only a
// call writes a link, with its return below it and no more arguments than
// lie below that, and a push writes only at the top: a link below the top
// is a whole frame's unless a signal handler's end put the depth back.
[[gnu::always_inline]] inline bool frame_whole(const TaskContext* t, const StackItem* items, std::uint32_t f,
                                              std::uint32_t top) {
  if (f >= top || items[f].kind != kItemLink) [[unlikely]] return false;
  if (t->frameDoubt) [[unlikely]] return f >= 1 && items[f - 1].kind == kItemReturn && (items[f].aux >> 16) <= f - 1;
  return true;
}

// Leaves the current call; false after a stack error (the task is stopped).
[[gnu::always_inline]] inline bool do_return(TaskContext* t) {
  std::uint32_t f = t->frame;
  if (!frame_whole(t, t->items.data(), f, t->depth)) {
    stack_underflow(t);
    return false;
  }
  const StackItem link = t->items[f];
  std::uint32_t first = f - 1 - (link.aux >> 16);
  t->pc = t->items[f - 1].aux;
  t->depth = first;
  t->strTop = t->items[first].mark;
  t->frame = link.aux & 0xFFFF;
  return true;
}

// Where a call or a return goes on, and whether the step it goes on to ran
// with it: a callee's first step (a test of the argument the call passes
// last), or the caller's store of the returned value.
struct CallEnd {
  std::uint32_t next;
  std::uint32_t tested;
};

// The variable an assignment and a pop at 'at' (AssPop or AssWPop) store
// in, and where control goes on after them.
[[gnu::always_inline]] inline unsigned assigned_var(const std::uint8_t* code, std::uint32_t at, std::uint32_t& after) {
  bool wide = Step(code[at]) == Step::AssWPop;
  after = go_on(code, at + (wide ? 4 : 3));
  return wide ? ReadU16(code + at + 1) : code[at + 1];
}

// How a run of calls (run_calls) starts: at a call's micro-code (a call
// step's or a plain call's), at an expression step's (never as a loop's
// test), or with a number returned to the caller, the frame already left.
enum class CallEntry : std::uint8_t { Step, Expression, GiveBack };

CallEnd run_calls(TaskContext* t, const std::uint8_t* code, std::uint32_t pc, std::uint32_t left, CallEntry how,
                  const ExprOp* op, std::uint32_t x, std::uint32_t y);

// A number v of n characters (0: not counted yet) returned to the caller,
// the frame left; the caller's steps go on in run_calls.
[[gnu::always_inline]] inline CallEnd give_back(TaskContext* t, const std::uint8_t* code, std::int32_t v,
                                               std::uint32_t n, std::uint32_t left) {
  return run_calls(t, code, t->pc, left, CallEntry::GiveBack, nullptr, static_cast<std::uint32_t>(v), n);
}

// farcall, nearcall at pc made plainly: the frame made, control at the
// callee's first step (past its line mark).
std::uint32_t plain_call(TaskContext* t, const std::uint8_t* code, std::uint32_t pc) {
  const bool far = Step(code[pc]) == Step::FarCall;
  const unsigned nargs = code[pc + 1];
  if (!call_fits(t, nargs)) return kStopped;
  const std::uint32_t target = far ? ReadU32(code + pc + 2) : static_cast<std::uint32_t>(pc + 2 + ReadI16(code + pc + 2));
  StackItem* top = t->items.data() + t->depth;
  top[0] = StackItem{0, t->strTop, pc + (far ? 6 : 4), kItemReturn};
  top[1] = StackItem{0, t->strTop, (t->frame & 0xFFFF) | (nargs << 16), kItemLink};
  t->depth += 2;
  t->frame = t->depth - 1;
  t->pc = past_line(code, target);
  return t->pc;
}

// Back to the caller with a copy of 'it', an item of the frame being left.
[[gnu::always_inline]] inline CallEnd return_item(TaskContext* t, const std::uint8_t* code, StackItem& it,
                                                 std::uint32_t left) {
  std::int32_t value = static_cast<std::int32_t>(it.aux);
  if (item_is_value(it)) {
    // The result lay above the frame's first item: it fits where that was.
    std::uint32_t len = it.len;
    if (!do_return(t)) return {t->pc, 0};
    return give_back(t, code, value, len, left);
  }
  // The text stays where it is until it is copied down.
  bool number = item_has_number(it);
  const char16_t* text = item_text(t, it);
  std::size_t n = item_len(t, it);
  if (do_return(t) && push_bytes(t, text, n) && number) mark_number(t, value);
  return {t->pc, 0};
}

// ret, retv, endf: back to the caller with the top item's value (or the
// empty text); at the top level the task stops.
[[gnu::always_inline]] inline CallEnd leave_call(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                bool withValue, std::uint32_t left) {
  t->pc = pc + 1;
  if (t->frame == 0) {
    StopTask(t, u"");
    return {kStopped, 0};
  }
  if (!withValue) {
    if (do_return(t)) push_bytes(t, u"", 0);
    return {t->pc, 0};
  }
  if (t->depth < 1) {
    stack_underflow(t);
    return {kStopped, 0};
  }
  return return_item(t, code, t->items[t->depth - 1], left);
}

// retv after +, - or *: the result goes back to the caller. Where the plain
// steps could stop on the way or stop the task (too few items, no room for
// the result, the top level), the arithmetic runs alone.
[[gnu::always_inline]] inline CallEnd arith_return(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                  Step op, std::uint32_t left) {
  if (t->frame == 0 || t->depth < 2 || t->items[t->depth - 2].mark + kMaxValueRoom > t->stringCapacity + 1) {
    t->pc = pc + 1;
    arith(t, Step(quick::kOriginal[quick::code_of(op)]));
    return {pc + 1, 0};
  }
  std::int32_t a, b;
  pop_ints(t, a, b);
  std::int32_t r = arith3(op, a, b);
  t->pc = pc + 2;
  // Its room was checked above the frame's first item, where it goes.
  if (!do_return(t)) return {t->pc, 0};
  return give_back(t, code, r, value_len(r), left);
}

// What a call left to its end (g_call.atEnd): the value given while it ran
// (or the empty text, where it went to the handler) in place of its
// result, the handler's entry, the object events that came meanwhile.
[[gnu::noinline, gnu::cold]] void end_call(TaskContext* t, std::uint8_t atEnd) {
  if (t->state == TaskState::Stop) return;
  bool pushed = true;
  if (atEnd & kCallValueGiven) pushed = push_text(t, g_call.value.c_str());
  else if (atEnd & kCallToHandler) pushed = push_bytes(t, u"", 0);
  else if (t->state == TaskState::Exec) pushed = push_result(t);
  if (!pushed) return;
  if (atEnd & kCallToHandler) task_enter_onsignal(t);
  if ((atEnd & kCallEventsWait) && t->state == TaskState::Exec) object_do_event(t);
}

// The call globals' arguments made from the 'argc' items from 'first' on.
[[gnu::always_inline]] inline void take_args(TaskContext* t, std::uint32_t first, int argc) {
  g_call.argc = argc;
  g_call.args = g_call.places;
  const StackItem* it = t->items.data() + first;
  for (int i = 0; i < argc; ++i) item_arg(t, it[i], g_call.places[i]);
}

// A builtin that only computes, run on its 'nargs' arguments at the top as
// its call would run it, without its traces.
[[gnu::noinline]] void builtin_in_place(TaskContext* t, BuiltinHandler fn, unsigned number, unsigned nargs) {
  take_args(t, t->depth - nargs, static_cast<int>(nargs));
  bi_run_pure(fn, number, static_cast<int>(nargs));
  pop_items(t, nargs);
  push_result(t);
}

void builtin_call(TaskContext* t, unsigned nargs, unsigned number, bool plugin) {
  if (nargs > t->depth) return stack_underflow(t);
  if (!plugin) {
    const BuiltinHandler pure = bi_pure(number, nargs);
    if (pure && !trace_builtins_on() && !t->noResult) return builtin_in_place(t, pure, number, nargs);
  }
  g_call.number = static_cast<int>(number);
  std::uint32_t first = t->depth - nargs;
  take_args(t, first, nargs < kMaxBuiltinArgs ? static_cast<int>(nargs) : kMaxBuiltinArgs);
  pop_items(t, nargs);
  g_call.task = t;
  g_call.first = first;
  g_call.end = first + static_cast<std::uint32_t>(g_call.argc);
  if (plugin) g_plugin_call(number);
  else bi_dispatch();
  g_call.task = nullptr;
  if (const std::uint8_t atEnd = g_call.atEnd) [[unlikely]] {
    g_call.atEnd = 0;
    return end_call(t, atEnd);
  }
  if (t->state == TaskState::Exec) {
    push_result(t);
    return;
  }
  // A call the task waits in may be made again, reading its arguments again
  // (a task that stopped, slept or chained has no call to make again).
  if (t->state == TaskState::Wait && !plugin) task_keep_items(t, first, first + nargs);
}

void iswitch(TaskContext* t, const std::uint8_t* code) {
  std::uint32_t tableAt = t->pc + 3;
  std::int32_t k = var_int(t, ReadU16(code + t->pc + 1));
  const std::uint8_t* table = code + tableAt;
  std::uint16_t d = (k >= 0 && k < 16) ? ReadU16(table + 2 * k) : 0;
  if (d == 0) d = ReadU16(table + 2 * kx::kSwitchDefault);
  t->pc = tableAt + d;
}

void jump_indirect(TaskContext* t, const std::uint8_t* code) {
  if (t->depth < 1) return stack_underflow(t);
  std::uint32_t table = ReadU32(code + t->pc + 1);
  std::int32_t k = item_int(t, t->items[t->depth - 1]);
  std::int16_t count = ReadI16(code + table + 1);
  if (k < 0 || k >= count) {
    log_error("999 indirect jump : invalid label");
    t->pc += 5;
    return;
  }
  t->pc = ReadU32(code + table + 3 + 4 * k);
  task_restore_base(t);
}

void restart(TaskContext* t) {
  task_cleanup(t, true, false);
  task_reset(t);
  report_restart(t);
}

// conc, then the assignment of the variable and a pop (ConcAssPop): where
// the left operand is the variable's borrowed text, the right one is
// appended to it in place, cut as the two would cut it; otherwise the conc
// runs alone.
[[gnu::always_inline]] inline std::uint32_t append_top(TaskContext* t, const std::uint8_t* code, std::uint32_t pc) {
  std::uint32_t after;
  unsigned v = assigned_var(code, pc + 1, after);
  Slot s = var_slot(t, v);
  if (t->depth < 2 || t->items[t->depth - 2].kind != kItemBorrowed ||
      t->varBlock.data() + t->items[t->depth - 2].aux != s.text) [[unlikely]] {
    t->pc = pc + 1;
    concat(t);
    return pc + 1;
  }
  StackItem& ib = t->items[t->depth - 1];
  const char16_t* b = item_text(t, ib);
  std::size_t la = t->items[t->depth - 2].len, lb = item_len(t, ib);
  std::size_t max = static_cast<std::size_t>(max_string_length());
  std::size_t whole = la + lb < max ? la + lb : max;
  std::size_t n = whole < s.cap ? whole : s.cap;
  if (n > la) copy_chars(s.text + la, b, n - la);
  s.text[n] = 0;
  *s.number = VarNumber{static_cast<std::int32_t>(n), VarKnown::Sized};
  pop_items(t, 2);
  stored_var(t, v, n < whole);
  t->instrStart = pc + 1;
  t->pc = after;
  return after;
}

// The joined instructions below return the instruction they go on with.
// Each runs its first instruction alone where the whole could stop the task
// on the way (no room for what it would push, an index out of bounds), so
// errors come where the plain instructions give them.

// The first value of a joined step: a variable's or an argument's.
struct VarOperand {
  unsigned v;
  static constexpr bool bounded() { return true; }  // its room counts in joins_fit
  std::int32_t value(TaskContext* t) const { return var_int(t, v); }
  std::size_t room(TaskContext* t) const { return var_room(t, v); }
  void push(TaskContext* t) const { push_var(t, v); }
};

// A variable whose integer reading the step already has.
struct ReadVarOperand {
  unsigned v;
  std::int32_t reading;
  static constexpr bool bounded() { return true; }
  std::int32_t value(TaskContext*) const { return reading; }
  std::size_t room(TaskContext* t) const { return var_room(t, v); }
  void push(TaskContext* t) const { push_var(t, v); }
};

struct ArgOperand {
  StackItem* item;
  bool bounded() const { return !item || item_is_value(*item); }
  std::int32_t value(TaskContext* t) const { return item ? item_int(t, *item) : 0; }
  std::size_t room(TaskContext* t) const { return (item ? item_len(t, *item) : 0) + 1; }
  void push(TaskContext* t) const { push_copy(t, item); }
};

// The first instruction of a joined step alone, x's push, going on at 'at'.
template <class Operand>
[[gnu::noinline, gnu::cold]] void push_alone(TaskContext* t, Operand x, std::uint32_t at) {
  t->pc = at;
  x.push(t);
}

// Whether a joined step that starts with the push of x has room for the
// items and characters its pushes take at most besides x's; when not, x's
// push runs alone, going on at 'at'.
template <class Operand>
[[gnu::always_inline]] inline bool pushes_fit(TaskContext* t, const Operand& x, std::uint32_t at,
                                              std::uint32_t items, std::size_t chars) {
  if ((x.bounded() && joins_fit(t)) || room_for(t, items, x.room(t) + chars)) [[likely]]
    return true;
  push_alone(t, x, at);
  return false;
}

// pushes_fit with the characters counted only when the check for any joined
// step does not settle it.
template <class Operand, class Chars>
[[gnu::always_inline]] inline bool pushes_fit_by(TaskContext* t, const Operand& x, std::uint32_t at,
                                                 std::uint32_t items, Chars chars) {
  if ((x.bounded() && joins_fit(t)) || room_for(t, items, x.room(t) + chars())) [[likely]]
    return true;
  push_alone(t, x, at);
  return false;
}

// The text of the literal pushed at 'at' (its writing again when the push
// was quickened); 'at' moves past it. Texts in code are UTF-16LE, as the
// engine's own.
struct Literal {
  const void* chars;
  std::size_t len;
  char16_t digits[12];
};
[[gnu::always_inline]] inline void take_text(const std::uint8_t* code, std::uint32_t& at, Literal& lit) {
  if (Step(code[at]) == Step::Push) {
    lit.chars = code + at + 1;
    lit.len = code_text_len(code + at + 1);
    at += 3 + 2 * static_cast<std::uint32_t>(lit.len);
    return;
  }
  lit.len = static_cast<std::size_t>(int_to_text(take_literal(code, at), lit.digits));
  lit.chars = lit.digits;
}

// An argument's push and retv: the argument goes back to the caller. At the
// top level, or where the push would not fit, the push runs alone.
[[gnu::always_inline]] inline CallEnd return_arg(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                unsigned k, std::uint32_t left) {
  ArgOperand x{arg_item(t, k)};
  std::uint32_t first = pc + 2;
  if (t->frame == 0) {
    push_alone(t, x, first);
    return {first, 0};
  }
  if (!pushes_fit(t, x, first, 1, 0)) return {first, 0};
  t->pc = first + 1;
  if (x.item) return return_item(t, code, *x.item, left);
  if (do_return(t)) push_bytes(t, u"", 0);
  return {t->pc, 0};
}

// A variable's push and retv (the variable 'width' bytes wide), as return_arg.
[[gnu::always_inline]] inline CallEnd return_var(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                unsigned v, std::uint32_t width, std::uint32_t left) {
  VarOperand x{v};
  std::uint32_t first = pc + 1 + width;
  if (t->frame == 0) {
    push_alone(t, x, first);
    return {first, 0};
  }
  if (!pushes_fit(t, x, first, 1, 0)) return {first, 0};
  t->pc = first + 1;
  Slot s = var_slot(t, v);
  if (!do_return(t)) return {t->pc, 0};
  if (slot_is_value(s)) return give_back(t, code, s.number->value, number_len(*s.number), left);
  push_slot(t, s);
  return {t->pc, 0};
}

// Where a test of a range (r.k to r.high) sends value x: its jump goes one way.
[[gnu::always_inline]] inline std::uint32_t range_jump(const JoinedStep& r, std::int32_t x) {
  const auto low = static_cast<std::uint32_t>(r.k);
  const bool inside = static_cast<std::uint32_t>(x) - low <= static_cast<std::uint32_t>(r.high) - low;
  return inside == (r.op2 != 0) ? r.jump : r.next;
}

// x against a literal, then a conditional jump: the loader made the test
// one of a range (r.k to r.high) where the jump goes one way.
template <class Operand>
[[gnu::always_inline]] inline std::uint32_t test_jump(TaskContext* t, std::uint32_t at, const JoinedStep& r,
                                                     const Operand& x) {
  if (!pushes_fit(t, x, at, 2, 11)) return at;
  std::uint32_t next = range_jump(r, x.value(t));
  t->pc = next;
  return next;
}

// Two arguments compared, then a conditional jump; x's push runs alone
// where the pushes might not fit.
[[gnu::always_inline]] inline std::uint32_t arg_arg_test(TaskContext* t, std::uint32_t at, const JoinedStep& r,
                                                        const ArgOperand& x) {
  ArgOperand y{arg_item(t, r.var)};
  if (!(x.bounded() && y.bounded() && joins_fit(t)) && !room_for(t, 2, x.room(t) + y.room(t))) [[unlikely]] {
    push_alone(t, x, at);
    return at;
  }
  bool holds = compare(Step(r.op), x.value(t), y.value(t));
  std::uint32_t next = holds == (r.op2 != 0) ? r.jump : r.next;
  t->pc = next;
  return next;
}

// The top item against a literal, then a conditional jump; both dropped.
[[gnu::always_inline]] inline std::uint32_t top_test_jump(TaskContext* t, const std::uint8_t* code,
                                                         std::uint32_t pc) {
  std::uint32_t at = pc;
  std::int32_t k = take_literal(code, at);
  if (t->depth < 1 || !(joins_fit(t) || room_for(t, 1, 11))) {
    t->pc = at;
    push_value(t, k);
    return at;
  }
  bool holds = compare(Step(code[at]), item_int(t, t->items[t->depth - 1]), k);
  pop_items(t, 1);
  std::uint32_t jump = at + 1;
  bool jumps = holds == (Step(code[jump]) == Step::JTrue);
  std::uint32_t next = go_on(code, jumps ? static_cast<std::uint32_t>(jump + 1 + ReadI16(code + jump + 1)) : jump + 3);
  t->pc = next;
  return next;
}

// x and a literal by an arithmetic instruction, the result pushed.
template <class Operand>
[[gnu::always_inline]] inline std::uint32_t operand_arith(TaskContext* t, const std::uint8_t* code, std::uint32_t at,
                                                         const Operand& x) {
  if (!pushes_fit(t, x, at, 2, 11)) return at;
  std::int32_t k = take_literal(code, at);
  std::uint32_t next = at + 1;
  t->pc = next;
  push_int_op(t, Step(code[at]), x.value(t), k);
  return next;
}

// Two variables by an arithmetic instruction, the result pushed.
[[gnu::always_inline]] inline std::uint32_t var_var_arith(TaskContext* t, const std::uint8_t* code, std::uint32_t at,
                                                         unsigned a) {
  VarOperand x{a};
  std::uint32_t second = at;
  unsigned b = take_var(code, second);
  if (!pushes_fit(t, x, at, 2, var_room(t, b))) return at;
  std::uint32_t next = second + 1;
  t->pc = next;
  push_int_op(t, Step(code[second]), x.value(t), var_int(t, b));
  return next;
}

// The element of an array at a variable's value.
[[gnu::always_inline]] inline std::uint32_t var_element(TaskContext* t, const std::uint8_t* code, std::uint32_t at,
                                                       unsigned v) {
  VarOperand x{v};
  Slot e;
  if (!element_slot(t, code[at + 1], x.value(t), e)) {
    push_alone(t, x, at);
    return at;
  }
  if (!pushes_fit(t, x, at, 1, slot_room(e))) return at;
  std::uint32_t next = at + 2;
  t->pc = next;
  push_slot(t, e);
  return next;
}

// +, - or * of the two top items stored in a variable, the result dropped.
[[gnu::always_inline]] inline std::uint32_t arith_store(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                       Step op) {
  const std::uint8_t* ass = code + pc + 1;
  bool wide = quick::kOriginal[*ass] == kx::Op::AssW;
  unsigned v = wide ? ReadU16(ass + 1) : ass[1];
  if (t->depth < 2 || t->items[t->depth - 2].mark + kMaxValueRoom > t->stringCapacity + 1) {
    t->pc = pc + 1;
    arith(t, op);
    return pc + 1;
  }
  std::uint32_t next = go_on(code, pc + (wide ? 5 : 4));
  t->pc = next;
  std::int32_t a, b;
  pop_ints(t, a, b);
  store_var_int(t, v, arith3(op, a, b));
  stored_number(t, v);
  return next;
}

// A literal added to, taken from, multiplied with or dividing the top item.
[[gnu::always_inline]] inline std::uint32_t arith_literal(TaskContext* t, const std::uint8_t* code, std::uint32_t pc) {
  std::uint32_t next = pc;
  std::int32_t k = take_literal(code, next);
  if (t->depth < 1 || !(joins_fit(t) || room_for(t, 1, 11))) {
    t->pc = next;
    push_value(t, k);
    return next;
  }
  Step op = Step(code[next++]);
  std::int32_t a = item_int(t, t->items[t->depth - 1]);
  pop_items(t, 1);
  t->pc = next;
  push_int_op(t, op, a, k);
  return next;
}

// `a = a op X`, the value dropped, X as the joined code says. Where the
// pushes of a, X's parts and the intermediate result might not fit, or X's
// element index is out of bounds, a's push runs alone.
[[gnu::always_inline]] inline std::uint32_t self_update(TaskContext* t, std::uint32_t pc, const JoinedStep& r,
                                                       unsigned a, std::uint32_t width, Step form) {
  std::uint32_t first = pc + 1 + width;
  VarOperand self{a};
  std::int32_t x;
  std::size_t elementRoom = 0;
  if (form == Step::SelfUpdateLit) {
    x = r.k;
  } else {
    x = var_int(t, r.var);
    if (form == Step::SelfUpdateVarLit) {
      x = arith3(Step(r.op2), x, r.k);
    } else if (form == Step::SelfUpdateElem) {
      Slot e;
      if (!element_slot(t, r.array, x, e)) {
        push_alone(t, self, first);
        return first;
      }
      elementRoom = slot_room(e);
      x = slot_int(e);
    }
  }
  auto need = [&] { return 12 + (form == Step::SelfUpdateLit ? 0 : var_room(t, r.var)) + elementRoom; };
  if (!pushes_fit_by(t, self, first, 3, need)) return first;
  std::int32_t v = arith3(Step(r.op), self.value(t), x);
  t->pc = r.next;
  store_var_int(t, a, v);
  stored_number(t, a);
  return r.next;
}

// `arr[i] = X` (see Step::ElemStore), the value dropped. Where i is out of
// bounds or the pushes might not fit, i's push runs alone.
[[gnu::always_inline]] inline std::uint32_t element_store(TaskContext* t, std::uint32_t pc, const JoinedStep& r,
                                                         unsigned i, std::uint32_t width) {
  std::uint32_t first = pc + 1 + width;
  VarOperand index{i};
  std::int32_t value = r.k;
  bool number = true;
  if (r.form == 1) number = int_op(Step(r.op), var_int(t, r.var), r.k, value);
  else if (r.form == 2) number = int_op(Step(r.op), var_int(t, r.var), var_int(t, r.var2), value);
  Slot e;
  if (!element_slot(t, r.array, index.value(t), e)) {
    push_alone(t, index, first);
    return first;
  }
  auto need = [&] {
    if (r.form == 0) return std::size_t{11};
    return var_room(t, r.var) + (r.form == 1 ? 11 : var_room(t, r.var2));
  };
  if (!pushes_fit_by(t, index, first, 3, need)) return first;
  t->pc = r.next;
  if (number) store_int(e, value);
  else store_empty(e);
  return r.next;
}

// `arr[i] = arr[i] op L`, the value dropped, as element_store.
[[gnu::always_inline]] inline std::uint32_t element_update(TaskContext* t, std::uint32_t pc, const JoinedStep& r,
                                                          unsigned i, std::uint32_t width) {
  std::uint32_t first = pc + 1 + width;
  VarOperand index{i};
  Slot e;
  if (!element_slot(t, r.array, index.value(t), e)) {
    push_alone(t, index, first);
    return first;
  }
  if (!pushes_fit_by(t, index, first, 3, [&] { return index.room(t) + slot_room(e) + 11; })) return first;
  t->pc = r.next;
  store_int(e, arith3(Step(r.op), slot_int(e), r.k));
  return r.next;
}

// `a = a & L`, the value dropped: L appended to a's text in place, the whole
// cut to the longest text and to a's room.
[[gnu::always_inline]] inline std::uint32_t append_literal(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                          unsigned a, std::uint32_t width) {
  std::uint32_t first = pc + 1 + width;
  std::uint32_t at = first;
  Literal lit;
  take_text(code, at, lit);
  Slot s = var_slot(t, a);
  std::size_t len = slot_len(s);
  if (!room_for(t, 2, len + lit.len + 2)) {
    t->pc = first;
    push_slot(t, s);
    return first;
  }
  std::size_t max = static_cast<std::size_t>(max_string_length());
  std::size_t n = len + lit.len < max ? len + lit.len : max;
  if (n > s.cap) n = s.cap;
  char16_t* text = slot_text(s);
  if (n > len) std::memcpy(text + len, lit.chars, (n - len) * 2);
  text[n] = 0;
  *s.number = VarNumber{static_cast<std::int32_t>(n), VarKnown::Sized};
  std::uint32_t next = go_on(code, at + 1 + (width == 1 ? 2 : 3) + 1);
  t->pc = next;
  return next;
}

// An increment whose result is popped at once: only the variable changes,
// unless the push would have stopped the task, which the plain path reports.
[[gnu::always_inline]] inline std::uint32_t incdec_pop(TaskContext* t, const std::uint8_t* code, unsigned v, int delta,
                                                      bool post, std::uint32_t next) {
  if (!(joins_fit(t) || room_for(t, 1, var_room(t, v)))) {
    t->pc = next - 1;
    incdec(t, v, delta, post);
    return next - 1;
  }
  next = go_on(code, next);
  t->pc = next;
  store_var_int(t, v, wrap(std::int64_t(var_int(t, v)) + delta));
  stored_number(t, v);
  return next;
}

// A for loop's step (an increment or decrement of v whose value is dropped)
// and its test. Where the test's pushes might not fit, the step runs alone
// and the test on its own.
[[gnu::always_inline]] inline std::uint32_t step_test(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                     const JoinedStep& r, unsigned v, int delta, bool post) {
  if (!(joins_fit(t) || room_for(t, 2, var_room(t, v) + 11))) return incdec_pop(t, code, v, delta, post, pc + 3);
  std::int32_t now = store_var_int_read(t, v, wrap(std::int64_t(var_int(t, v)) + delta));
  stored_number(t, v);
  return test_jump(t, r.test + 2, r, ReadVarOperand{v, now});
}

// Expression steps (expr_ops.h). Where the plain instructions could stop on
// the way (their pushes might not fit, an index is out of bounds, an
// argument is longer than a number), the first instruction runs alone.

[[gnu::noinline, gnu::cold]] std::uint32_t expr_first_alone(TaskContext* t, const std::uint8_t* code,
                                                             std::uint32_t pc) {
  const std::uint8_t* p = code + pc + 1;
  std::uint32_t next;
  switch (Step(code[pc])) {
    case Step::ExprVar: next = pc + 2; t->pc = next; push_var(t, p[0]); return next;
    case Step::ExprVarW: next = pc + 3; t->pc = next; push_var(t, ReadU16(p)); return next;
    case Step::ExprArg: next = pc + 2; t->pc = next; push_copy(t, arg_item(t, p[0])); return next;
    case Step::ExprDigit: next = pc + kDigitPushLength; t->pc = next; push_value(t, p[0]); return next;
    default:
      next = pc + ReadU16(p + 4);
      t->pc = next;
      push_value(t, static_cast<std::int32_t>(ReadU32(p)));
      return next;
  }
}

// An expression step: its micro-code (expr_ops.h) runs on an accumulator
// in a function of its own, whose state stays in registers; each
// micro-instruction leads straight to the next one's label. A step that
// returns goes on as give_back does, with 'left' steps in the slice.
[[gnu::noinline]] CallEnd expression(TaskContext* t, const std::uint8_t* code, std::uint32_t pc, const ExprOp* op,
                                     std::uint32_t left) {
  using quick::X;
  static constexpr void* kLabels[] = {
      &&L_Room, QEL_MICRO_VALUE_LABELS
      &&L_PushNumber, &&L_PushTruth, &&L_PushQuotient, &&L_StoreNumber, &&L_StoreTruth, &&L_StoreQuotient,
      &&L_StoreElemNumber, &&L_StoreElemTruth, &&L_StoreElemQuotient, &&L_ReturnNumber, &&L_ReturnTruth,
      &&L_ReturnQuotient, &&L_ReturnVar, &&L_ReturnElem, &&L_JumpIfTrue, &&L_JumpIfFalse, &&L_CopyVar, &&L_CopyArg, &&L_CopyElem,
      &&L_CopyNumber, &&L_CopyVarToElem, &&L_CopyArgToElem, &&L_CopyElemToElem,
      QEL_CALL_CODES(QEL_UNRUN_LABEL) &&L_PushResult, &&L_StoreResult, &&L_Drop, &&L_LoadStack, &&L_To};
  static_assert(sizeof kLabels / sizeof kLabels[0] == quick::kMicroCodes);
  std::int32_t saved[quick::kExprSaved];
  unsigned n = 0;
  std::int32_t acc = 0, b = 0;
  bool zero = false, cut = false;
  Slot e;
  StackItem* it;
  const std::uint32_t depth = t->depth, strTop = t->strTop;  // where an unrun step leaves the stack
#define QEL_MICRO_NEXT() goto* kLabels[(++op)->code]
#define QEL_ARG_ITEM(k) arg_item(t, k)
#define QEL_STRING_TOP t->strTop
  // Room comes first: checked here, not run.
  if (!room_for(t, op->var, static_cast<std::uint32_t>(op->k))) [[unlikely]]
    goto L_Unrun;
  QEL_MICRO_NEXT();
L_Room:
  goto L_Unrun;
L_Drop: pop_items(t, op->small); QEL_MICRO_NEXT();
L_LoadStack: acc = item_int(t, t->items[t->depth + op->small]); QEL_MICRO_NEXT();
QEL_MICRO_LOADS
QEL_MICRO_ELEMENTS
QEL_MICRO_VALUE_OPS
QEL_MICRO_FIRST_OPS

  // The ends; To follows each.
L_PushNumber: place_value(t, acc, value_len(acc)); goto L_Next;
L_PushTruth: push_truth(t, acc != 0); goto L_Next;
L_PushQuotient:
  if (zero) push_bytes(t, u"", 0);
  else place_value(t, acc, value_len(acc));
  goto L_Next;
L_StoreNumber: cut = !store_int(var_slot(t, op[1].var), acc); goto L_Stored;
L_StoreTruth: cut = quick::store_truth(var_slot(t, op[1].var), acc != 0); goto L_Stored;
L_StoreQuotient: cut = store_quotient(var_slot(t, op[1].var), acc, zero); goto L_Stored;
L_StoreElemNumber: L_StoreElemTruth: L_StoreElemQuotient:
  if (!element_slot(t, op[1].small, saved[0], e)) goto L_Unrun;
  if (X(op->code) == X::StoreElemTruth) quick::store_truth(e, acc != 0);
  else if (X(op->code) == X::StoreElemQuotient) store_quotient(e, acc, zero);
  else store_int(e, acc);
  goto L_Next;
L_ReturnNumber: L_ReturnTruth: L_ReturnQuotient:
  if (t->frame == 0) goto L_Unrun;
  t->pc = static_cast<std::uint32_t>(op[1].k);
  // The value goes where the frame's first item was, below the room checked.
  if (!do_return(t)) return {t->pc, 0};
  if (X(op->code) == X::ReturnTruth) push_truth(t, acc != 0);
  else if (X(op->code) == X::ReturnQuotient && zero) push_bytes(t, u"", 0);
  else return give_back(t, code, acc, value_len(acc), left);
  return {t->pc, 0};
L_ReturnVar:
  if (t->frame == 0) goto L_Unrun;
  t->pc = static_cast<std::uint32_t>(op[1].k);
  e = var_slot(t, op->var);
  if (!do_return(t)) return {t->pc, 0};
  if (slot_is_value(e)) return give_back(t, code, e.number->value, number_len(*e.number), left);
  push_slot(t, e);
  return {t->pc, 0};
L_ReturnElem:
  if (t->frame == 0 || !element_slot(t, op->small, acc, e)) goto L_Unrun;
  t->pc = static_cast<std::uint32_t>(op[1].k);
  if (do_return(t)) push_slot(t, e);
  return {t->pc, 0};
L_JumpIfTrue:
  pc = acc != 0 ? static_cast<std::uint32_t>(op->k) : static_cast<std::uint32_t>(op[1].k);
  t->pc = pc;
  return {pc, 0};
L_JumpIfFalse:
  pc = acc == 0 ? static_cast<std::uint32_t>(op->k) : static_cast<std::uint32_t>(op[1].k);
  t->pc = pc;
  return {pc, 0};
L_CopyVar: cut = quick::copy_slot(var_slot(t, op->var), var_slot(t, op[1].var)); goto L_Stored;
L_CopyArg:
  it = arg_item(t, op->small);
  if (!it) {
    store_empty(var_slot(t, op[1].var));
    goto L_Stored;
  }
  if (!room_for(t, 1, item_len(t, *it) + 1)) goto L_Unrun;
  cut = quick::copy_item(t, *it, var_slot(t, op[1].var));
  goto L_Stored;
L_CopyElem:
  if (!element_slot(t, op->small, acc, e)) goto L_Unrun;
  cut = quick::copy_slot(e, var_slot(t, op[1].var));
  goto L_Stored;
L_CopyNumber: cut = !store_int(var_slot(t, op[1].var), op->k); goto L_Stored;
L_CopyVarToElem:
  if (!element_slot(t, op[1].small, saved[0], e)) goto L_Unrun;
  quick::copy_slot(var_slot(t, op->var), e);
  goto L_Next;
L_CopyArgToElem:
  if (!element_slot(t, op[1].small, saved[0], e)) goto L_Unrun;
  it = arg_item(t, op->small);
  if (!it) {
    store_empty(e);
    goto L_Next;
  }
  // The index's push and the argument's.
  if (!room_for(t, 2, 12 + item_len(t, *it) + 1)) goto L_Unrun;
  quick::copy_item(t, *it, e);
  goto L_Next;
L_CopyElemToElem: {
  Slot from;
  if (!element_slot(t, op->small, acc, from) || !element_slot(t, op[1].small, saved[0], e)) goto L_Unrun;
  quick::copy_slot(from, e);
  goto L_Next;
}
  // A builtin's result pushed or stored as its call and an assignment
  // would, where its push fits at the step's start.
L_PushResult:
  if (!result_fits(t, 1, 0)) goto L_Unrun;
  push_result(t);
  goto L_Next;
L_StoreResult:
  if (!result_fits(t, 1, 0)) goto L_Unrun;
  cut = quick::store_result(var_slot(t, op[1].var));
  goto L_Stored;
L_To:  // never run: each end reads it
  goto L_Next;
L_Stored:
  stored_var(t, op[1].var, cut);
L_Next:
  pc = static_cast<std::uint32_t>(op[1].k);
  t->pc = pc;
  return {pc, 0};
L_Unrun:
  t->depth = depth;
  t->strTop = strTop;
  return {expr_first_alone(t, code, pc), 0};
#undef QEL_ARG_ITEM
#undef QEL_STRING_TOP
#undef QEL_MICRO_NEXT
}

// do_return on a run's registers (see run_calls): the frame left, pc where
// the caller goes on; false when the stack does not hold the frame.
[[gnu::always_inline]] inline bool leave_frame(const TaskContext* t, const StackItem* items, std::uint32_t& top,
                                              std::uint32_t& at, std::uint32_t& frame, std::uint32_t& pc) {
  const std::uint32_t f = frame;
  if (!frame_whole(t, items, f, top)) [[unlikely]] return false;
  const std::uint32_t link = items[f].aux;
  const std::uint32_t first = f - 1 - (link >> 16);
  pc = items[f - 1].aux;
  top = first;
  at = items[first].mark;
  frame = link & 0xFFFF;
  return true;
}

// The joined stores and the increments whose value is dropped.
constexpr Step kPassSteps[] = {
    Step::SelfUpdateLit, Step::SelfUpdateLitW, Step::SelfUpdateVar, Step::SelfUpdateVarW, Step::SelfUpdateVarLit,
    Step::SelfUpdateVarLitW, Step::SelfUpdateElem, Step::SelfUpdateElemW, Step::ElemStore, Step::ElemStoreW,
    Step::ElemUpdateLit, Step::ElemUpdateLitW, Step::PreIncPop, Step::PostIncPop, Step::PreDecPop, Step::PostDecPop,
    Step::PreIncWPop, Step::PostIncWPop, Step::PreDecWPop, Step::PostDecWPop};

// One of kPassSteps at pc, run as the interpreter runs it (its first
// instruction alone where the whole could stop the task on the way); where
// control goes on. Out of the call runner's way, whose registers it would
// crowd.
[[gnu::noinline]] std::uint32_t pass_step(TaskContext* t, const std::uint8_t* code, std::uint32_t pc) {
  const std::uint8_t* p = code + pc + 1;
  const JoinedStep& r = t->joined[t->joinedAt[pc]];
  switch (Step(code[pc])) {
    case Step::SelfUpdateLit: return self_update(t, pc, r, p[0], 1, Step::SelfUpdateLit);
    case Step::SelfUpdateVar: return self_update(t, pc, r, p[0], 1, Step::SelfUpdateVar);
    case Step::SelfUpdateVarLit: return self_update(t, pc, r, p[0], 1, Step::SelfUpdateVarLit);
    case Step::SelfUpdateElem: return self_update(t, pc, r, p[0], 1, Step::SelfUpdateElem);
    case Step::SelfUpdateLitW: return self_update(t, pc, r, ReadU16(p), 2, Step::SelfUpdateLit);
    case Step::SelfUpdateVarW: return self_update(t, pc, r, ReadU16(p), 2, Step::SelfUpdateVar);
    case Step::SelfUpdateVarLitW: return self_update(t, pc, r, ReadU16(p), 2, Step::SelfUpdateVarLit);
    case Step::SelfUpdateElemW: return self_update(t, pc, r, ReadU16(p), 2, Step::SelfUpdateElem);
    case Step::ElemStore: return element_store(t, pc, r, p[0], 1);
    case Step::ElemStoreW: return element_store(t, pc, r, ReadU16(p), 2);
    case Step::ElemUpdateLit: return element_update(t, pc, r, p[0], 1);
    case Step::ElemUpdateLitW: return element_update(t, pc, r, ReadU16(p), 2);
    case Step::PreIncPop: return incdec_pop(t, code, p[0], 1, false, pc + 3);
    case Step::PostIncPop: return incdec_pop(t, code, p[0], 1, true, pc + 3);
    case Step::PreDecPop: return incdec_pop(t, code, p[0], -1, false, pc + 3);
    case Step::PostDecPop: return incdec_pop(t, code, p[0], -1, true, pc + 3);
    case Step::PreIncWPop: return incdec_pop(t, code, ReadU16(p), 1, false, pc + 4);
    case Step::PostIncWPop: return incdec_pop(t, code, ReadU16(p), 1, true, pc + 4);
    case Step::PreDecWPop: return incdec_pop(t, code, ReadU16(p), -1, false, pc + 4);
    default: return incdec_pop(t, code, ReadU16(p), -1, true, pc + 4);
  }
}

// What run_calls does with each step it meets (by its code): go on with it
// in the run, or leave it to the interpreter.
enum class CallGo : std::uint8_t {
  Leave, CallStep, ArgTest, RetArg, RetVar, Ret, VarTest, StepTest, Pop, RetV, Arith, ArithRet, Store, ArithStore,
  Pass, Skip, Jump, JumpW, SelfUpdate
};
constexpr std::array<CallGo, 256> kCallGo = [] {
  std::array<CallGo, 256> go{};
  for (Step s : {Step::ExprVar, Step::ExprVarW, Step::ExprArg, Step::ExprDigit, Step::ExprInt, Step::FarCall,
                 Step::NearCall})
    go[quick::code_of(s)] = CallGo::CallStep;
  go[quick::code_of(Step::ArgTestJump)] = go[quick::code_of(Step::ArgArgTestJump)] = CallGo::ArgTest;
  go[quick::code_of(Step::RetArg)] = CallGo::RetArg;
  go[quick::code_of(Step::RetVar)] = go[quick::code_of(Step::RetVarW)] = CallGo::RetVar;
  go[quick::code_of(Step::Ret)] = go[quick::code_of(Step::EndF)] = CallGo::Ret;
  go[quick::code_of(Step::VarTestJump)] = go[quick::code_of(Step::VarWTestJump)] = CallGo::VarTest;
  for (Step s : {Step::PreIncTest, Step::PostIncTest, Step::PreDecTest, Step::PostDecTest})
    go[quick::code_of(s)] = CallGo::StepTest;
  go[quick::code_of(Step::Pop)] = CallGo::Pop;
  go[quick::code_of(Step::RetV)] = CallGo::RetV;
  for (Step s : {Step::Add, Step::Sub, Step::Mul}) go[quick::code_of(s)] = CallGo::Arith;
  for (Step s : {Step::AddRet, Step::SubRet, Step::MulRet}) go[quick::code_of(s)] = CallGo::ArithRet;
  go[quick::code_of(Step::AssPop)] = go[quick::code_of(Step::AssWPop)] = CallGo::Store;
  for (Step s : {Step::AddStore, Step::SubStore, Step::MulStore}) go[quick::code_of(s)] = CallGo::ArithStore;
  for (Step s : kPassSteps) go[quick::code_of(s)] = CallGo::Pass;
  go[quick::code_of(Step::SelfUpdateLit)] = go[quick::code_of(Step::SelfUpdateVar)] = CallGo::SelfUpdate;
  go[quick::code_of(Step::Skip)] = CallGo::Skip;
  go[quick::code_of(Step::Jump)] = CallGo::Jump;
  go[quick::code_of(Step::JumpW)] = CallGo::JumpW;
  return go;
}();

// Ends of a run of calls (run_calls), out of its way: each is its last
// call, so the run's registers need not outlive a call. 'ran' counts the
// steps run after the first.
[[gnu::noinline]] CallEnd unrun_call_step(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                          std::uint32_t ran) {
  t->instrStart = pc;
  const Step s = Step(code[pc]);
  if (s == Step::FarCall || s == Step::NearCall) return {plain_call(t, code, pc), ran};
  return {expr_first_alone(t, code, pc), ran};
}

[[gnu::noinline, gnu::cold]] CallEnd frame_underflow(TaskContext* t, std::uint32_t ran) {
  stack_underflow(t);
  return {t->pc, ran};
}

// Nothing given back where no character is left for the empty text.
[[gnu::noinline, gnu::cold]] CallEnd give_back_nothing(TaskContext* t, std::uint32_t ran) {
  push_bytes(t, u"", 0);
  return {t->pc, ran};
}

// No item of a run of calls (run_calls) keeps a number's longest room.
constexpr std::uint32_t kNoneRoomy = 0xFFFFFFFF;

// The items from 'low' up to 'top' (the string top 'at') of a run of calls
// laid out as the interpreter's pushes lay them: a number the run pushed
// took the room of the longest number and gets its writing's room here,
// the items above it (their texts too) moving down with it. The new string
// top. Lengths are counted only for the numbers still on the stack when the
// run hands its stack over, and the string top it hands over is exact.
[[gnu::noinline]] std::uint32_t settle_items(TaskContext* t, std::uint32_t low, std::uint32_t top, std::uint32_t at) {
  StackItem* const items = t->items.data();
  char16_t* const chars = t->strings.data();
  std::uint32_t to = items[low].mark;
  for (std::uint32_t i = low; i < top; ++i) {
    StackItem& it = items[i];
    const std::uint32_t end = i + 1 < top ? items[i + 1].mark : at;
    std::uint32_t room = end - it.mark;
    if (it.kind == kItemValue && it.len == 0) {
      it.len = value_len(static_cast<std::int32_t>(it.aux));
      room = it.len + 1;
    } else if (room && to != it.mark) {
      std::memmove(chars + to, chars + it.mark, room * sizeof(char16_t));
    }
    // A return's and a link's place in the strings is their mark alone.
    if (it.kind != kItemReturn && it.kind != kItemLink) it.str = to;
    it.mark = to;
    to += room;
  }
  return to;
}

// A run of calls and returns, the stack's top, frame and place in the code
// kept in registers and written to the task when the run ends (on its way
// it calls only pass_step and the push of a builtin's result, around which
// they are written and read back).
// It starts as 'how' says and goes
// on while the slice has steps left and the next step is one it knows, each
// counted as a step:
// - a call step (expr_ops.h): the call's values pushed one after the other,
//   their room and the frame's checked with the step's, then the call. Where
//   a value is not a number or a truth value, or an index is out of bounds,
//   or the call would fail, the pushes are taken back and the first
//   instruction runs alone;
// - a call (a call step's, or farcall and nearcall): where the callee starts
//   with a test of its arguments that are numbers, the test runs with the
//   call where it would run whole (its pushes fit where any joined step's
//   do); where that test leads to the return of an argument that is a
//   number, or to a return of nothing from a call made as a statement, no
//   frame is made: the call ends at once, as the return would end it;
// - the return of an argument or a variable that is a number, and of nothing;
// - where a number goes back to the caller: dropped (a call made as a
//   statement), returned in turn (`return f(x)`, `return g(y) + f(x)`),
//   stored whole (an assignment and a pop, or +, - or * with the number
//   below it, an assignment and a pop) or taken by +, - or * with the number
//   below it on to the next instruction; otherwise it is pushed where the
//   frame's first item was, as the room checked before the return allows;
// - expression steps that end with a number pushed, stored whole or
//   returned, with a builtin's result pushed or stored, or with a test (the
//   builtins that only compute run inside them), and tests of arguments (ArgTestJump,
//   ArgArgTestJump) anywhere in a function;
// - the joined stores and increments whose value is dropped (pass_step),
//   a pop, line marks passed and jumps: the
//   statements around calls, in the callers' loops and in the functions
//   called, stay in the run.
// Steps of other kinds, and these where they could not run whole, are the
// interpreter's; an expression step the run starts with that it cannot run
// whole, expression() runs. 'left' counts the step running now.
[[gnu::noinline]] CallEnd run_calls(TaskContext* t, const std::uint8_t* code, std::uint32_t pc, std::uint32_t left,
                                    CallEntry how, const ExprOp* op, std::uint32_t x, std::uint32_t y) {
  using quick::X;
  static constexpr void* kLabels[] = {
      &&L_Unrun, QEL_MICRO_VALUE_LABELS
      // An expression step's ends: those of numbers, tests and returns.
      &&E_PushNumber, &&E_PushTruth, &&E_PushQuotient, &&E_StoreNumber, &&E_StoreTruth, &&E_StoreQuotient,
      &&E_StoreElemNumber, &&E_StoreElemTruth, &&E_StoreElemQuotient, &&E_ReturnNumber, &&L_Unrun,
      &&E_ReturnQuotient, &&E_ReturnVar, &&L_Unrun, &&E_JumpIfTrue,
      &&E_JumpIfFalse, &&E_CopyVar, &&E_CopyArg, &&E_CopyElem, &&E_CopyNumber, &&E_CopyVarToElem, &&E_CopyArgToElem,
      &&E_CopyElemToElem,
#define QEL_CALL_LABEL(name) &&L_##name,
      QEL_CALL_CODES(QEL_CALL_LABEL)
      &&E_PushResult, &&E_StoreResult, QEL_STACK_CODES(QEL_CALL_LABEL)
#undef QEL_CALL_LABEL
      &&L_Unrun};
  static_assert(sizeof kLabels / sizeof kLabels[0] == quick::kMicroCodes);
  // By CallGo: the step to go on with, and where a number goes back to.
  static constexpr void* kNext[] = {&&L_Exit,       &&N_CallStep,   &&N_ArgTest, &&N_RetArg, &&N_RetVar,
                                    &&N_Ret,        &&N_VarTest,    &&N_StepTest, &&N_Pop,   &&L_Exit,
                                    &&L_Exit,       &&L_Exit,       &&L_Exit,    &&L_Exit,   &&N_Pass,
                                    &&N_Skip,       &&N_Jump,       &&N_JumpW,   &&N_SelfUpdate};
  static constexpr void* kBack[] = {&&L_Place, &&B_Step,  &&L_Place,    &&L_Place,  &&L_Place,  &&L_Place, &&L_Place,
                                    &&L_Place, &&B_Pop,   &&B_RetV,     &&B_Arith,  &&B_ArithRet, &&B_Store,
                                    &&B_ArithStore, &&L_Place, &&L_Place, &&L_Place, &&L_Place, &&L_Place};
  static_assert(sizeof kNext / sizeof kNext[0] == static_cast<unsigned>(CallGo::SelfUpdate) + 1);
  static_assert(sizeof kBack / sizeof kBack[0] == static_cast<unsigned>(CallGo::SelfUpdate) + 1);
  // The same by a step's code, one read on the way to each step.
  using CodeLabels = std::array<void*, 256>;
  const auto by_code = [](void* const* ways) {
    CodeLabels to{};
    for (unsigned c = 0; c < 256; ++c) to[c] = ways[static_cast<unsigned>(kCallGo[c])];
    return to;
  };
  static const CodeLabels kNextByCode = by_code(kNext), kBackByCode = by_code(kBack);
  StackItem* const items = t->items.data();
  // A task's stack is never empty: an argument's place is never null.
  if (!items) __builtin_unreachable();
  const std::uint32_t given = left;
  // The stack's top (items below 'top', characters below 'at') and frame.
  std::uint32_t top = t->depth, at = t->strTop, frame = t->frame;
  std::int32_t saved[quick::kExprSaved];
  unsigned n = 0;
  std::int32_t acc = 0, b = 0;
  bool zero = false;
  Slot e;
  StackItem* it;
  bool exprStep = false;  // the step running now is an expression step, not a call step
  bool taken = false;     // that step took v as its first operand without its push
  std::int32_t v = 0;       // a number going back to the caller
  std::uint32_t len = 0;    // its writing's length, 0 not counted yet
  // The lowest item whose number the run pushed in the room of the longest
  // (its length 0, not counted): that and the items above it are laid out
  // afresh (settle_items) before the stack is handed over. Below the
  // quick string top that room is never short, and a test of room that it
  // fails sends the step to the interpreter, which tests the exact room.
  std::uint32_t roomy = kNoneRoomy;
// Argument k of a call about to be made, whose arguments end at the top.
#define CALL_ARG(k) ((k) < top ? items + (top - 1 - (k)) : nullptr)
// Argument k of the current call.
#define QEL_ARG_ITEM(k) (frame < (k) + 2u ? nullptr : items + (frame - (k) - 2))
#define QEL_STRING_TOP at
#define PUT(value, length)                                                               \
  do {                                                                                   \
    const std::uint32_t n_ = (length);                                                   \
    items[top++] = StackItem{at, at, static_cast<std::uint32_t>(value), kItemValue, n_}; \
    at += n_ + 1;                                                                        \
  } while (0)
// A number pushed in the longest number's room, its length not counted
// (PUT_LONG alone in a call step, whose start is the lowest roomy item already).
#define PUT_LONG(value)                                                                \
  do {                                                                                 \
    items[top++] = StackItem{at, at, static_cast<std::uint32_t>(value), kItemValue, 0}; \
    at += kMaxValueRoom;                                                               \
  } while (0)
#define PUT_ROOMY(value)                   \
  do {                                     \
    roomy = top < roomy ? top : roomy;     \
    PUT_LONG(value);                       \
  } while (0)
// Whether the item below the top is a number whose place a result of +, -
// or * with it can take, the result at its longest.
#define BELOW_TAKES_V() \
  (top >= 1 && item_has_number(items[top - 1]) && items[top - 1].mark + kMaxValueRoom <= t->stringCapacity + 1)
// "1" or the empty text, as push_truth writes it.
#define PUT_TRUTH(value)                                         \
  do {                                                           \
    const std::uint32_t one_ = (value) != 0;                     \
    char16_t* text_ = t->strings.data() + at;                    \
    text_[0] = one_ ? u'1' : 0;                                  \
    text_[one_] = 0;                                             \
    items[top++] = StackItem{at, at, one_, kItemNumber, one_};   \
    at += 1 + one_;                                              \
  } while (0)
// The items from the lowest roomy one laid out afresh, top and at as they stand.
#define SETTLE()                                                    \
  do {                                                              \
    if (roomy < top) [[unlikely]] at = settle_items(t, roomy, top, at); \
    roomy = kNoneRoomy;                                             \
  } while (0)
// The registers written to the task as they stand.
#define WRITE_BACK()  \
  do {                \
    t->depth = top;   \
    t->strTop = at;   \
    t->frame = frame; \
  } while (0)
#define SYNC()     \
  do {             \
    SETTLE();      \
    WRITE_BACK();  \
  } while (0)
// Whether the pushes of any joined step, and those of any step with
// micro-code, fit with 'more' items above the top.
#define ROOMY(more) (at <= t->quickStrTop && top + (more) <= t->quickDepth)
// Whether the pushes of the step whose Room is op fit.
#define STEP_FITS() \
  (top + op->var <= t->stackCapacity && at + static_cast<std::uint32_t>(op->k) <= t->stringCapacity + 1)
// On to the step at pc where it is one the run knows and the slice has a
// step left; each place that goes on dispatches on its own, so that each
// jump is foreseen by where it stands.
// A way back (a loop's, a call's to an earlier place) where a pause may be
// asked for is the interpreter's, which offers it to the debugger.
#define GO_ON()                                                        \
  do {                                                                 \
    if (left <= 1 || (attention() && pc <= t->instrStart)) goto L_Exit; \
    goto* kNextByCode[code[pc]];                                       \
  } while (0)
// By the Room's kind of the step at op (expr_ops.h): a call step, a loop's
// test (the interpreter's) or an expression step.
#define GO_BY_KIND()                                   \
  do {                                                 \
    if (op->small == quick::kRoomCall) goto L_CallStep; \
    if (op->small == quick::kRoomLoop) goto L_Exit;     \
    goto S_Expression;                                 \
  } while (0)
// v going back to the caller, whose step is at pc.
#define GIVE_BACK()                                        \
  do {                                                     \
    if (left <= 1) goto L_Place;                           \
    goto* kBackByCode[code[pc]];                           \
  } while (0)
// The frame left with v going back.
#define RETURN_V()                                                 \
  do {                                                             \
    if (!leave_frame(t, items, top, at, frame, pc)) goto L_Underflow; \
    GIVE_BACK();                                                   \
  } while (0)
// A new step at pc, where the slice has one left.
#define NEW_STEP()      \
  do {                  \
    --left;             \
    t->instrStart = pc; \
  } while (0)
// A new expression step at pc, v its first operand where 'took'. The
// task's top is the step's start, where an unrun step leaves it.
#define START_EXPRESSION(took) \
  do {                         \
    NEW_STEP();                \
    exprStep = true;           \
    taken = (took);            \
    t->depth = top;            \
    t->strTop = at;            \
  } while (0)
  switch (how) {
    case CallEntry::Step: goto L_Step;
    case CallEntry::Expression:
      // The interpreter's step: where it cannot run whole, expression() runs it.
      exprStep = true;
      if (!ROOMY(0) && !STEP_FITS()) [[unlikely]] goto L_Unrun;
      goto* kLabels[(++op)->code];
    case CallEntry::GiveBack:
      v = static_cast<std::int32_t>(x);
      len = y;
      GIVE_BACK();
  }

#define QEL_MICRO_NEXT() goto* kLabels[(++op)->code]
// The argument a push at o passes on (its place in o's 'var', checked
// before), where it is a number; else the step runs as it stands.
#define ARG_AT(o, item)                           \
  do {                                            \
    item = items + (frame - (o)->var);            \
    if (!item_is_value(*item)) goto L_Unrun;      \
  } while (0)
// A push's place (or the farthest of a run's) within the frame; else the
// step runs as it stands.
#define PLACE_CHECK(place)              \
  do {                                  \
    if (frame < (place)) goto L_Unrun;  \
  } while (0)
// The argument of the push at op plus its number, wrapped as the step's
// sum would be, pushed.
#define PASS_ONE()                                                         \
  do {                                                                     \
    ARG_AT(op, it);                                                        \
    acc = wrap(std::int64_t(static_cast<std::int32_t>(it->aux)) + op->k); \
    PUT_LONG(acc);                                                         \
  } while (0)
// After a push, the call its step ends with is gone on to without a dispatch.
#define PUT_NEXT()                                    \
  do {                                                \
    if (X((++op)->code) == X::Call) goto L_Call;      \
    goto* kLabels[op->code];                          \
  } while (0)
L_Step:
  // While the values are pushed, the task's top is the step's start, where
  // an unrun step goes back to. Its numbers take the longest room (PUT_LONG):
  // the items from its start are laid out afresh before the stack is handed
  // over, as each item a call step pushes keeps its text where its room starts.
  t->depth = top;
  t->strTop = at;
  if (!ROOMY(0) && !STEP_FITS()) [[unlikely]] goto L_Unrun;
  roomy = top < roomy ? top : roomy;
  QEL_MICRO_NEXT();
QEL_MICRO_LOADS
QEL_MICRO_ELEMENTS
QEL_MICRO_VALUE_OPS
QEL_MICRO_FIRST_OPS
L_Drop:
  // A call step's values go where the items it takes were.
  top -= op->small;
  at = items[top].mark;
  roomy = top < roomy ? top : roomy;
  QEL_MICRO_NEXT();
L_LoadStack: acc = item_int(t, items[top + op->small]); QEL_MICRO_NEXT();
L_PutNumber: PUT_LONG(acc); PUT_NEXT();
L_PutQuotient:
  if (zero) goto L_Unrun;
  PUT_LONG(acc);
  QEL_MICRO_NEXT();
L_PutTruth: PUT_TRUTH(acc); QEL_MICRO_NEXT();
L_PutVar: {
  const VarNumber& c = t->varNumbers[op->var];
  if (c.known < VarKnown::Written) goto L_Unrun;
  PUT_LONG(c.value);
  QEL_MICRO_NEXT();
}
L_PutArg:
  PLACE_CHECK(op->var);
  ARG_AT(op, it);
  PUT_LONG(it->aux);
  PUT_NEXT();
L_PutElem:
  if (!element_slot(t, op->small, acc, e) || !slot_is_value(e)) goto L_Unrun;
  PUT_LONG(e.number->value);
  QEL_MICRO_NEXT();
L_PutLit: PUT(op->k, op->small); QEL_MICRO_NEXT();
L_PutArgAdd:
  PLACE_CHECK(op->var);
  PASS_ONE();
  QEL_MICRO_NEXT();
L_PutVarAdd:
  acc = wrap(std::int64_t(var_int(t, op->var)) + op->k);
  PUT_LONG(acc);
  QEL_MICRO_NEXT();
  // PutArgAdd run 2 to 6 times, from this record on, whose 'small' is the
  // farthest place among them: the places checked once, then each argument
  // read and pushed.
#define PASS_RUN(n)                                       \
  L_PutArgs##n:                                           \
  PLACE_CHECK(op->small);                                 \
  for (unsigned i_ = 1; i_ < (n); ++i_, ++op) PASS_ONE(); \
  PASS_ONE();                                             \
  PUT_NEXT();
  PASS_RUN(2)
  PASS_RUN(3)
  PASS_RUN(4)
  PASS_RUN(5)
  PASS_RUN(6)
#undef PASS_RUN
L_Call:
  if (op->small > top) goto L_Unrun;
#undef QEL_MICRO_NEXT
#undef PUT_NEXT
#undef PASS_ONE
#undef PLACE_CHECK
#undef ARG_AT
  {
    // The call of op->small arguments to the step at op->k, back to op[1].k
    // (see kEntryOps for the test after them).
    const unsigned nargs = op->small;
    const ExprOp* const test = op + 2;
    const unsigned kind = test->var & quick::kEntryKinds;
    if (kind && left > 1 && ROOMY(2)) {
      const StackItem* x = CALL_ARG(test->small);
      if (x && !item_is_value(*x)) goto L_Frame;
      const std::int32_t a = x ? static_cast<std::int32_t>(x->aux) : 0;
      bool holds;
      if (kind == quick::kEntryRange) {
        holds = static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(test->k) <= static_cast<std::uint32_t>(test[1].k);
      } else {
        const StackItem* y = CALL_ARG(test[1].small);
        if (y && !item_is_value(*y)) goto L_Frame;
        holds = compare(Step(test->var >> 8), a, y ? static_cast<std::int32_t>(y->aux) : 0);
      }
      const ExprOp* const way = holds ? test + 2 : test + 3;
      --left;
      t->instrStart = static_cast<std::uint32_t>(op->k);
      pc = static_cast<std::uint32_t>(way->k);
      const std::uint32_t first = top - nargs;
      if (way->var == quick::kEndRetArg && left > 1) {
        const StackItem* value = CALL_ARG(way->small);
        if (value && item_is_value(*value)) {
          NEW_STEP();
          v = static_cast<std::int32_t>(value->aux);
          len = value->len;
          if (nargs) at = items[first].mark;
          top = first;
          pc = static_cast<std::uint32_t>(op[1].k);
          GIVE_BACK();
        }
      } else if (way->var == quick::kEndRet && left > 2 && (test->var & quick::kEntryThenPop)) {
        left -= 2;
        t->instrStart = static_cast<std::uint32_t>(op[1].k);
        if (nargs) at = items[first].mark;
        top = first;
        pc = go_on(code, t->instrStart + 1);
        GO_ON();
      }
      goto L_Framed;
    }
#define MAKE_FRAME()                                                                   \
  do {                                                                                 \
    items[top] = StackItem{0, at, static_cast<std::uint32_t>(op[1].k), kItemReturn};  \
    items[top + 1] = StackItem{0, at, (frame & 0xFFFF) | (nargs << 16), kItemLink};   \
    frame = top + 1;                                                                   \
    top += 2;                                                                          \
  } while (0)
  L_Frame:
    pc = static_cast<std::uint32_t>(op->k);
    MAKE_FRAME();
    // The callee's first step, linked at load: on to it as GO_ON would go.
    if (op->var && left > 1 && !(attention() && pc <= t->instrStart)) {
      op = t->exprOps + op->var;
      if (op->small == quick::kRoomCall) goto L_CallStep;
      goto S_Expression;
    }
    GO_ON();
  L_Framed:
    MAKE_FRAME();
    GO_ON();
#undef MAKE_FRAME
  }

N_CallStep:
  // By its Room's kind: an expression step, a call step, a builtin step, or
  // a loop's test (the interpreter's).
  op = t->exprOps + t->joinedAt[pc];
  GO_BY_KIND();
S_Expression:
  if (!ROOMY(0) && !STEP_FITS()) goto L_Exit;
  START_EXPRESSION(false);
  goto* kLabels[(++op)->code];
L_CallStep:
  NEW_STEP();
  exprStep = false;
  goto L_Step;

  // An expression step's ends, To after each; what they cannot end whole
  // (a value cut by its room, a text, an index out of bounds) is the
  // interpreter's, the step uncounted.
#define EXPR_ON()                                 \
  do {                                            \
    pc = static_cast<std::uint32_t>(op[1].k);     \
    GO_ON();                                      \
  } while (0)
// Stores number v whose writing takes n characters (0: not counted) in slot d where its room holds it.
#define EXPR_STORE(d, value, n)                                                         \
  do {                                                                                 \
    const std::int32_t v_ = (value);                                                   \
    if (!room_holds(v_, (d).cap)) goto L_Unrun;                                        \
    *(d).number = VarNumber{v_, VarKnown::Unwritten, static_cast<std::uint8_t>(n)};    \
    EXPR_ON();                                                                         \
  } while (0)
  // A quotient by 0 is the empty text: the interpreter's.
E_PushQuotient:
  if (zero) goto L_Unrun;
E_PushNumber: PUT_ROOMY(acc); EXPR_ON();
E_PushTruth: PUT_TRUTH(acc); EXPR_ON();
E_StoreQuotient:
  if (zero) goto L_Unrun;
E_StoreNumber: EXPR_STORE(var_slot(t, op[1].var), acc, 0);
E_StoreElemQuotient:
  if (zero) goto L_Unrun;
E_StoreElemNumber:
  if (!element_slot(t, op[1].small, saved[--n], e)) goto L_Unrun;
  EXPR_STORE(e, acc, 0);
  // A truth value ("1" or the empty text) where its room holds it whole.
E_StoreTruth:
  e = var_slot(t, op[1].var);
  goto L_StoreTruth;
E_StoreElemTruth:
  if (!element_slot(t, op[1].small, saved[--n], e)) goto L_Unrun;
L_StoreTruth:
  if (acc != 0 && e.cap == 0) goto L_Unrun;
  quick::store_truth(e, acc != 0);
  EXPR_ON();
E_CopyNumber: EXPR_STORE(var_slot(t, op[1].var), op->k, 0);
E_CopyVar:
  e = var_slot(t, op->var);
  if (!slot_is_value(e)) goto L_Unrun;
  EXPR_STORE(var_slot(t, op[1].var), e.number->value, e.number->len);
E_CopyArg:
  it = QEL_ARG_ITEM(op->small);
  if (!it || !item_is_value(*it)) goto L_Unrun;
  EXPR_STORE(var_slot(t, op[1].var), static_cast<std::int32_t>(it->aux), it->len);
E_CopyElem:
  if (!element_slot(t, op->small, acc, e) || !slot_is_value(e)) goto L_Unrun;
  EXPR_STORE(var_slot(t, op[1].var), e.number->value, e.number->len);
E_CopyVarToElem: {
  const VarNumber c = t->varNumbers[op->var];
  if (c.known < VarKnown::Written || !element_slot(t, op[1].small, saved[--n], e)) goto L_Unrun;
  EXPR_STORE(e, c.value, c.len);
}
E_CopyElemToElem: {
  Slot from;
  if (!element_slot(t, op->small, acc, from) || !slot_is_value(from) || !element_slot(t, op[1].small, saved[--n], e))
    goto L_Unrun;
  EXPR_STORE(e, from.number->value, from.number->len);
}
E_CopyArgToElem:
  it = QEL_ARG_ITEM(op->small);
  if (!it || !item_is_value(*it) || !element_slot(t, op[1].small, saved[--n], e)) goto L_Unrun;
  EXPR_STORE(e, static_cast<std::int32_t>(it->aux), it->len);
E_JumpIfTrue:
  pc = static_cast<std::uint32_t>(acc != 0 ? op->k : op[1].k);
  GO_ON();
E_JumpIfFalse:
  pc = static_cast<std::uint32_t>(acc == 0 ? op->k : op[1].k);
  GO_ON();
E_ReturnQuotient:
  if (zero) goto L_Unrun;
E_ReturnNumber:
  if (frame == 0) goto L_Unrun;
  v = acc;
  len = 0;
  RETURN_V();
E_ReturnVar: {
  const VarNumber& c = t->varNumbers[op->var];
  if (frame == 0 || c.known < VarKnown::Written) goto L_Unrun;
  v = c.value;
  len = c.len;
  RETURN_V();
}
  // A builtin's result pushed or stored as the call and an assignment would,
  // where its push fits at the step's start.
E_PushResult:
  if (!result_fits(t, 1, 0)) goto L_Unrun;
  SYNC();
  push_result(t);
  top = t->depth;
  at = t->strTop;
  EXPR_ON();
E_StoreResult:
  if (!result_fits(t, 1, 0)) goto L_Unrun;
  if (quick::store_result(var_slot(t, op[1].var))) [[unlikely]] {
    SYNC();
    stored_var(t, op[1].var, true);
  }
  EXPR_ON();
#undef EXPR_STORE
#undef EXPR_ON
N_ArgTest: {
  // A test of arguments that are numbers (ArgTestJump, ArgArgTestJump), where its pushes fit.
  const JoinedStep& r = t->joined[t->joinedAt[pc]];
  const StackItem* x = QEL_ARG_ITEM(code[pc + 1]);
  if (!ROOMY(0) || (x && !item_is_value(*x))) goto L_Exit;
  const std::int32_t a = x ? static_cast<std::int32_t>(x->aux) : 0;
  if (Step(code[pc]) == Step::ArgTestJump) {
    NEW_STEP();
    pc = range_jump(r, a);
    GO_ON();
  }
  const StackItem* y = QEL_ARG_ITEM(r.var);
  if (y && !item_is_value(*y)) goto L_Exit;
  const bool holds = compare(Step(r.op), a, y ? static_cast<std::int32_t>(y->aux) : 0);
  NEW_STEP();
  pc = holds == (r.op2 != 0) ? r.jump : r.next;
  GO_ON();
}
N_VarTest: {
  // A test of a variable and its jump (a loop's test, whose loop is not run
  // as one here), where any joined step's pushes fit.
  const JoinedStep& r = t->joined[t->joinedAt[pc]];
  if (r.loop || !ROOMY(0)) goto L_Exit;
  const unsigned var = Step(code[pc]) == Step::VarWTestJump ? ReadU16(code + pc + 1) : code[pc + 1];
  NEW_STEP();
  pc = range_jump(r, var_int(t, var));
  GO_ON();
}
N_StepTest: {
  // A for loop's step and its test, where the step's number fits its
  // variable whole and any joined step's pushes fit.
  const JoinedStep& r = t->joined[t->joinedAt[pc]];
  if (r.loop || !ROOMY(0)) goto L_Exit;
  const unsigned var = code[pc + 1];
  const Step s = Step(code[pc]);
  const std::int32_t delta = s == Step::PreIncTest || s == Step::PostIncTest ? 1 : -1;
  const std::int32_t now = wrap(std::int64_t(var_int(t, var)) + delta);
  if (!room_holds(now, t->varLengths[var])) goto L_Exit;
  NEW_STEP();
  t->varNumbers[var] = VarNumber{now, VarKnown::Unwritten, 0};
  pc = range_jump(r, now);
  GO_ON();
}
N_RetArg:
  // As the argument's push would fit (its length may not be counted).
  it = QEL_ARG_ITEM(code[pc + 1]);
  if (frame == 0 || !it || !item_is_value(*it) ||
      !(ROOMY(0) || (top < t->stackCapacity && at + kMaxValueRoom <= t->stringCapacity + 1)))
    goto L_Exit;
  NEW_STEP();
  v = static_cast<std::int32_t>(it->aux);
  len = it->len;
  RETURN_V();
N_RetVar: {
  const unsigned var = Step(code[pc]) == Step::RetVarW ? ReadU16(code + pc + 1) : code[pc + 1];
  const VarNumber& c = t->varNumbers[var];
  if (frame == 0 || c.known < VarKnown::Written ||
      !(ROOMY(0) || (top < t->stackCapacity && at + var_room(t, var) <= t->stringCapacity + 1)))
    goto L_Exit;
  NEW_STEP();
  v = c.value;
  len = c.len;
  RETURN_V();
}
N_Ret:
  if (frame == 0) goto L_Exit;
  NEW_STEP();
  if (!leave_frame(t, items, top, at, frame, pc)) goto L_Underflow;
  // Nothing goes back as the empty text; a call made as a statement drops it.
  if (at + 1 > t->stringCapacity + 1) [[unlikely]] {
    SYNC();
    t->pc = pc;
    return give_back_nothing(t, given - left);
  }
  if (left > 1 && Step(code[pc]) == Step::Pop) {
    NEW_STEP();
    pc = go_on(code, pc + 1);
    GO_ON();
  }
  t->strings.data()[at] = 0;
  items[top++] = StackItem{at, at, 0, kItemString, 0};
  at += 1;
  GO_ON();

  // A joined store or an increment whose value is dropped (pass_step), a
  // pop and the ways on.
N_Pass:
  NEW_STEP();
  // Below the quick string top the step's pushes fit whatever the roomy
  // numbers' lengths, and it reads no item below them: they stay roomy
  // (the debugger's hooks may look at the stack, so not there).
  if (kKeepsLineMarks || !ROOMY(0)) SETTLE();
  WRITE_BACK();
  pc = pass_step(t, code, pc);
  top = t->depth;
  at = t->strTop;
  if (t->state != TaskState::Exec) goto L_Exit;
  GO_ON();
N_SelfUpdate: {
  // `a = a op L` and `a = a op b` (8-bit a), the commonest updates of a
  // global, run here where the number fits a whole; the others as above.
  const JoinedStep& r = t->joined[t->joinedAt[pc]];
  const unsigned var = code[pc + 1];
  const std::int32_t x = Step(code[pc]) == Step::SelfUpdateLit ? r.k : var_int(t, r.var);
  const std::int32_t now = arith3(Step(r.op), var_int(t, var), x);
  if (!ROOMY(0) || !room_holds(now, t->varLengths[var])) goto N_Pass;
  NEW_STEP();
  t->varNumbers[var] = VarNumber{now, VarKnown::Unwritten, 0};
  pc = r.next;
  GO_ON();
}
N_Pop:
  if (top < 1) goto L_Exit;
  NEW_STEP();
  at = items[--top].mark;
  ++pc;
  GO_ON();
N_Skip:
  NEW_STEP();
  pc = ReadU32(code + pc + 1);
  GO_ON();
N_Jump:
  NEW_STEP();
  pc = static_cast<std::uint32_t>(pc + 1 + ReadI16(code + pc + 1));
  GO_ON();
N_JumpW:
  NEW_STEP();
  pc = ReadU32(code + pc + 1);
  GO_ON();

B_Step:
  // v placed, then the call step at once (the slice has a step left for it);
  // an expression step that takes items below its start, v the top one,
  // takes v without its push (straight into acc where v is its first
  // operand), and v is pushed only where the step cannot run whole. Its
  // room is checked as with v pushed, v taken at its longest; where that
  // does not settle it, v is pushed.
  op = t->exprOps + t->joinedAt[pc];
  if (op->small == quick::kRoomCall) {
    PUT_ROOMY(v);
    goto L_CallStep;
  }
  if (op->small != 0 || X(op[1].code) != X::Drop ||
      (!ROOMY(0) && (top + 1 + op->var > t->stackCapacity ||
                     at + kMaxValueRoom + static_cast<std::uint32_t>(op->k) > t->stringCapacity + 1)))
    goto B_Pushed;
  START_EXPRESSION(true);
  if (op[1].small == 1 && X(op[2].code) == X::LoadStack && op[2].small == 0) {
    acc = v;
    op += 2;
    goto* kLabels[(++op)->code];
  }
  // v the top of the items the step takes: it lies where its push would
  // put it, its room not taken, for the step's Drop to take with the others.
  items[top++] = StackItem{at, at, static_cast<std::uint32_t>(v), kItemValue, 0};
  ++op;
  goto L_Drop;
B_Pushed:
  // v pushed, then the expression step already found, as GO_ON would go on to it.
  if (attention() && pc <= t->instrStart) goto L_Place;
  PUT_ROOMY(v);
  GO_BY_KIND();
B_Pop:
  NEW_STEP();
  pc = go_on(code, pc + 1);
  GO_ON();
B_RetV:
  if (frame == 0) goto L_Place;
  NEW_STEP();
  RETURN_V();
B_Arith:
  // +, - or * with the number below v: the result goes back on to the next
  // instruction, where that number was.
  if (!BELOW_TAKES_V()) goto L_Place;
  NEW_STEP();
  v = arith3(Step(code[pc]), static_cast<std::int32_t>(items[top - 1].aux), v);
  len = 0;
  at = items[--top].mark;
  ++pc;
  GIVE_BACK();
B_ArithRet:
  // The result goes where the number below v was.
  if (frame == 0 || !BELOW_TAKES_V()) goto L_Place;
  NEW_STEP();
  v = arith3(Step(code[pc]), static_cast<std::int32_t>(items[top - 1].aux), v);
  len = 0;
  at = items[--top].mark;
  RETURN_V();
B_Store: {
  std::uint32_t after;
  const unsigned var = assigned_var(code, pc, after);
  if (!room_holds(v, t->varLengths[var])) goto L_Place;
  NEW_STEP();
  t->varNumbers[var] = VarNumber{v, VarKnown::Unwritten, static_cast<std::uint8_t>(len)};
  pc = after;
  GO_ON();
}
B_ArithStore: {
  // Where the sum is cut by its variable's room, the step runs alone.
  if (!BELOW_TAKES_V()) goto L_Place;
  std::uint32_t after;
  const unsigned var = assigned_var(code, pc + 1, after);
  const std::int32_t sum = arith3(Step(code[pc]), static_cast<std::int32_t>(items[top - 1].aux), v);
  if (!room_holds(sum, t->varLengths[var])) goto L_Place;
  NEW_STEP();
  t->varNumbers[var] = VarNumber{sum, VarKnown::Unwritten, 0};
  at = items[--top].mark;
  pc = after;
  GO_ON();
}
L_Place:
  PUT_ROOMY(v);
  GO_ON();

L_Underflow:
  SYNC();
  return frame_underflow(t, given - left);

L_Unrun:
  // An expression step goes back to the interpreter uncounted, as it
  // stands; a call step runs its first instruction alone, the task's top
  // the step's start.
  top = t->depth;
  at = t->strTop;
  if (exprStep) {
    // The step the run started with is run whole by expression().
    if (left == given) {
      SYNC();
      return expression(t, code, pc, t->exprOps + t->joinedAt[pc], given);
    }
    ++left;
    if (taken) PUT_ROOMY(v);
    goto L_Exit;
  }
  SYNC();
  return unrun_call_step(t, code, pc, given - left);

L_Exit:
  SYNC();
  t->pc = pc;
  return {pc, given - left};
#undef START_EXPRESSION
#undef NEW_STEP
#undef RETURN_V
#undef GIVE_BACK
#undef GO_BY_KIND
#undef GO_ON
#undef STEP_FITS
#undef ROOMY
#undef SYNC
#undef WRITE_BACK
#undef SETTLE
#undef PUT_ROOMY
#undef PUT_LONG
#undef PUT_TRUTH
#undef BELOW_TAKES_V
#undef PUT
#undef QEL_ARG_ITEM
#undef QEL_STRING_TOP
#undef CALL_ARG
}
// True, with the task stopped at the step's pop, when the stack holds fewer
// than 'need' items for a step that pops its value at once.
[[gnu::always_inline]] inline bool underflows(TaskContext* t, std::uint32_t need, std::uint32_t next) {
  if (t->depth >= need) return false;
  t->pc = next - 1;
  stack_underflow(t);
  return true;
}

[[gnu::always_inline]] inline std::uint32_t assign_pop(TaskContext* t, const std::uint8_t* code, unsigned v,
                                                      std::uint32_t next) {
  if (underflows(t, 1, next)) return next - 1;
  next = go_on(code, next);
  t->pc = next;
  assign(t, v);
  pop_items(t, 1);
  return next;
}

// An array store whose value is popped at once: the pushed value is never
// made (it always fits where the index and the value were).
[[gnu::always_inline]] inline std::uint32_t store_element_pop(TaskContext* t, const std::uint8_t* code, unsigned a,
                                                             std::uint32_t next) {
  if (underflows(t, 2, next)) return next - 1;
  next = go_on(code, next);
  t->pc = next;
  Slot e;
  store_element(t, a, e);
  return next;
}

// Instructions that touch only their own task's values, stack and counter
// (their failures stop the task): after them no other task can have become
// runnable, so the lone task goes on without looking at the run list.
constexpr std::array<bool, 256> kOwnTaskOnly = [] {
  std::array<bool, 256> own{};
  for (unsigned op = 0; op <= kx::kMaxOpcode; ++op) own[op] = kx::RunsOwnTaskOnly(op);
  return own;
}();

// Instructions outside the hot set; they leave the next instruction in t->pc.
[[gnu::noinline]] void slow_step(TaskContext* t, const std::uint8_t* code, std::uint32_t pc, Step op) {
  const std::uint8_t* p = code + pc + 1;
  switch (op) {
    case Step::Chs: {
      t->pc = pc + 1;
      if (t->depth < 1) return stack_underflow(t);
      std::int32_t v = item_int(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      push_value(t, wrap(-std::int64_t(v)));
      return;
    }
    case Step::Conc: t->pc = pc + 1; concat(t); return;
    case Step::Not: {
      t->pc = pc + 1;
      if (t->depth < 1) return stack_underflow(t);
      bool v = item_truth(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      push_truth(t, !v);
      return;
    }
    case Step::Builtin: t->pc = pc + 3; builtin_call(t, p[0], p[1], false); return;
    case Step::BuiltinX: t->pc = pc + 4; builtin_call(t, p[0], ReadU16(p + 1), false); return;
    case Step::CallTsr: t->pc = pc + 3; builtin_call(t, p[0], p[1], true); return;
    case Step::CallTsrW: t->pc = pc + 4; builtin_call(t, p[0], ReadU16(p + 1), true); return;
    case Step::Stop: t->pc = pc + 1; StopTask(t, u""); return;
    case Step::Case: {
      if (t->depth < 2) return stack_underflow(t);
      if (top_texts_equal(t)) {
        t->pc = pc + 3;
        pop_items(t, 2);
      } else {
        t->pc = static_cast<std::uint32_t>(pc + 1 + ReadI16(p));
        pop_items(t, 1);
      }
      return;
    }
    case Step::RetSig:
      task_restore_signal(t);
      t->flags = 0;
      t->deferDepth = 0;
      return;
    case Step::Restart: restart(t); return;
    case Step::PushFile: t->pc = pc + 3 + 2 * static_cast<std::uint32_t>(code_text_len(p)); return;
    case Step::PopFile: t->pc = pc + 7 + 2 * static_cast<std::uint32_t>(code_text_len(p + 4)); return;
    case Step::AssInd: t->pc = pc + 2; assign_indirect(t, var_int(t, p[0])); return;
    case Step::AssIndW: t->pc = pc + 3; assign_indirect(t, var_int(t, ReadU16(p))); return;
    case Step::PushInd: t->pc = pc + 2; push_indirect(t, var_int(t, p[0])); return;
    case Step::PushIndW: t->pc = pc + 3; push_indirect(t, var_int(t, ReadU16(p))); return;
    case Step::PshIndArg: t->pc = pc + 2; push_indirect(t, text_to_int(task_arg(t, p[0]))); return;
    case Step::AssIndArg: t->pc = pc + 2; assign_indirect(t, text_to_int(task_arg(t, p[0]))); return;
    case Step::JLabel:
      if (t->flags & kTaskInOnsignal) t->flags = 0;
      t->pc = ReadU32(p);
      task_restore_base(t);
      return;
    case Step::ISwitch: iswitch(t, code); return;
    case Step::PropPut: case Step::PropGet: case Step::Method: object_call(t, quick::code_of(op), p); return;
    case Step::RetEvt:
      t->pc = pc + 2;
      if (t->frame == 0) {
        log_error("I_RETEVT: invalid frame pointer 0");
        StopTask(t, u"");
        return;
      }
      // A handler leaves no value: it ran between two instructions.
      if (do_return(t)) object_event_return(t);
      return;
    case Step::AssObj: t->pc = pc + 5; object_assign(t, ReadU16(p), ReadU16(p + 2)); return;
    case Step::JumpInd: jump_indirect(t, code); return;
    case Step::DoEvent: t->pc = pc + 1; object_do_event(t); return;
    case Step::WaitEvent: t->pc = pc + 1; object_wait_event(t); return;
    default:
      StopTask(t, u"?");
      t->pc = pc + 1;
      return;
  }
}

}  // namespace

const char* opcode_name(unsigned code) { return kx::OpcodeName(kx::Code(quick::original(Step(code)))).data(); }

bool interpreter_keeps_line_marks() { return kKeepsLineMarks; }

void run_instruction(TaskContext* t) { run_lone_task(t, 1); }

// The instructions run inline, each by its label below.
#define HOT_STEPS(X)                                                                                           \
  X(PushVar) X(PushVarW) X(PushDigit) X(PushInt) X(PushArg) X(PushArr) X(ArrAss) X(ArrAssPop)                  \
  X(Add) X(Sub) X(Mul) X(Div) X(Mod) X(Eq) X(Ne) X(Gt) X(Lt) X(Ge) X(Le) X(And) X(Or)                          \
  X(VarTestJump) X(VarWTestJump) X(ArgTestJump) X(DigitTestJump) X(IntTestJump)                                \
  X(DigitArith) X(IntArith) X(VarArith) X(VarWArith) X(ArgArith) X(VarVarArith) X(VarWVarArith) X(VarElement)  \
  X(VarWElement)                                                                                               \
  X(SelfUpdateLit) X(SelfUpdateVar) X(SelfUpdateVarLit) X(SelfUpdateElem)                                      \
  X(SelfUpdateLitW) X(SelfUpdateVarW) X(SelfUpdateVarLitW) X(SelfUpdateElemW)                                  \
  X(ElemStore) X(ElemStoreW) X(ElemUpdateLit) X(ElemUpdateLitW) X(AppendLit) X(AppendLitW) X(AddStore)         \
  X(SubStore) X(MulStore)                                                                                      \
  X(Ass) X(AssW) X(AssPop) X(AssWPop) X(Jump) X(JumpW) X(JTrue) X(JFalse) X(Pop) X(Line) X(Skip) X(FarCall)    \
  X(NearCall) X(Ret) X(EndF) X(RetV) X(RetArg) X(RetVar) X(RetVarW) X(AddRet) X(SubRet) X(MulRet)             \
  X(PreIncTest) X(PostIncTest) X(PreDecTest) X(PostDecTest)                            \
  X(PreIncPop) X(PostIncPop) X(PreDecPop) X(PostDecPop) X(PreIncWPop) X(PostIncWPop) X(PreDecWPop)             \
  X(PostDecWPop)                                                                                               \
  X(PreInc) X(PostInc) X(PreDec) X(PostDec) X(PreIncW) X(PostIncW) X(PreDecW) X(PostDecW)                     \
  X(ExprVar) X(ExprVarW) X(ExprArg) X(ExprDigit) X(ExprInt) X(Builtin) X(Push) X(StrEq) X(StrNeq)        \
  X(BorrowVar) X(BorrowVarW) X(ConcAssPop) X(ArgArgTestJump)

// Runs up to n instructions. Each instruction's code leads through a table
// straight to its label; each label's work ends by going on to the next
// instruction (NEXT), while the task still runs and has instructions left.
// The hot instructions keep the next one in a register as well as in t->pc;
// the others (slow_step) leave it in t->pc only.
std::uint32_t run_lone_task(TaskContext* t, std::uint32_t n) {
  static void* handlers[256];
  if (!handlers[0]) {
    for (void*& h : handlers) h = &&L_slow;
#define X(s) handlers[quick::code_of(Step::s)] = &&L_##s;
    HOT_STEPS(X)
#undef X
  }
  std::uint32_t left = n;
  const std::uint8_t* code = t->code;
  std::uint32_t pc = t->pc;
  const std::uint8_t* p;
  std::uint32_t next;
  std::uint32_t stretch;  // the loop's, where a loop runs as one
  const ExprOp* expr;     // an expression step's micro-code
#define DISPATCH()            \
  do {                        \
    t->instrStart = pc;       \
    goto* handlers[code[pc]]; \
  } while (0)
#define NEXT(at)                                                     \
  do {                                                               \
    pc = (at);                                                       \
    if (went_back(t, pc)) return n - left + 1;                       \
    if (--left == 0 || t->state != TaskState::Exec) return n - left; \
    DISPATCH();                                                      \
  } while (0)
#define CASE(s) \
  L_##s:          \
  p = code + pc + 1;
// The operands the loader read for the joined step at pc.
#define JOINED() t->joined[t->joinedAt[pc]]
// A loop's test: its loop runs as one where the loader found the shape,
// the slice has more than this step left and the pushes of every step of
// the loop fit.
#define LOOP_OR(step)                                                                   \
  do {                                                                                  \
    if (JOINED().loop && left > 1 && loop_fits(t, stretch = JOINED().stretch)) goto L_loop; \
    NEXT(step);                                                                         \
  } while (0)
// A call or a return: the step it ran with (see CallEnd) counts as a step.
#define NEXT_RETURN(end)        \
  do {                          \
    CallEnd e_ = (end);         \
    left -= e_.tested;          \
    NEXT(e_.next);              \
  } while (0)
// A for loop's step goes straight on to its test, when that was joined.
#define NEXT_TEST(at)                                                \
  do {                                                               \
    pc = (at);                                                       \
    if (went_back(t, pc)) return n - left + 1;                       \
    if (--left == 0 || t->state != TaskState::Exec) return n - left; \
    t->instrStart = pc;                                              \
    if (Step(code[pc]) == Step::VarTestJump) goto L_VarTestJump;     \
    if (Step(code[pc]) == Step::VarWTestJump) goto L_VarWTestJump;   \
    goto* handlers[code[pc]];                                        \
  } while (0)

  DISPATCH();

CASE(Push) push_literal(t, p, pc); NEXT(t->pc);
CASE(StrEq) CASE(StrNeq)
  next = pc + 1;
  t->pc = next;
  str_compare(t, Step(code[pc]) == Step::StrEq);
  NEXT(next);
CASE(PushVar) next = pc + 2; t->pc = next; push_var(t, p[0]); NEXT(next);
CASE(PushVarW) next = pc + 3; t->pc = next; push_var(t, ReadU16(p)); NEXT(next);
CASE(BorrowVar) next = pc + 2; t->pc = next; push_borrowed(t, p[0]); NEXT(next);
CASE(BorrowVarW) next = pc + 3; t->pc = next; push_borrowed(t, ReadU16(p)); NEXT(next);
CASE(ConcAssPop) NEXT(append_top(t, code, pc));
CASE(PushDigit) next = pc + kDigitPushLength; t->pc = next; push_value(t, p[0]); NEXT(next);
CASE(PushInt)
  next = pc + ReadU16(p + 4);
  t->pc = next;
  push_value(t, static_cast<std::int32_t>(ReadU32(p)));
  NEXT(next);
CASE(PushArg) next = pc + 2; t->pc = next; push_copy(t, arg_item(t, p[0])); NEXT(next);
CASE(PushArr) next = pc + 2; t->pc = next; push_element(t, p[0]); NEXT(next);
CASE(ArrAss) next = pc + 2; t->pc = next; store_element_push(t, p[0]); NEXT(next);
CASE(ArrAssPop) NEXT(store_element_pop(t, code, p[0], pc + 3));
CASE(Add) CASE(Sub) CASE(Mul) CASE(Div) CASE(Mod) CASE(Eq) CASE(Ne) CASE(Gt) CASE(Lt) CASE(Ge) CASE(Le)
  next = pc + 1;
  t->pc = next;
  arith(t, Step(code[pc]));
  NEXT(next);
CASE(And) CASE(Or) {
  if (t->depth < 1) goto L_underflow;
  bool v = item_truth(t, t->items[t->depth - 1]);
  if (v == (Step(code[pc]) == Step::Or)) {
    next = static_cast<std::uint32_t>(pc + 1 + ReadI16(p));
  } else {
    next = pc + 3;
    pop_items(t, 1);
  }
  t->pc = next;
  NEXT(next);
}
CASE(VarTestJump) LOOP_OR(test_jump(t, pc + 2, JOINED(), VarOperand{p[0]}));
CASE(VarWTestJump) LOOP_OR(test_jump(t, pc + 3, JOINED(), VarOperand{ReadU16(p)}));
CASE(ArgTestJump) NEXT(test_jump(t, pc + 2, JOINED(), ArgOperand{arg_item(t, p[0])}));
CASE(ArgArgTestJump) NEXT(arg_arg_test(t, pc + 2, JOINED(), ArgOperand{arg_item(t, p[0])}));
CASE(DigitTestJump) CASE(IntTestJump) NEXT(top_test_jump(t, code, pc));
CASE(DigitArith) CASE(IntArith) NEXT(arith_literal(t, code, pc));
CASE(VarArith) NEXT(operand_arith(t, code, pc + 2, VarOperand{p[0]}));
CASE(VarWArith) NEXT(operand_arith(t, code, pc + 3, VarOperand{ReadU16(p)}));
CASE(ArgArith) NEXT(operand_arith(t, code, pc + 2, ArgOperand{arg_item(t, p[0])}));
CASE(VarVarArith) NEXT(var_var_arith(t, code, pc + 2, p[0]));
CASE(VarWVarArith) NEXT(var_var_arith(t, code, pc + 3, ReadU16(p)));
CASE(VarElement) NEXT(var_element(t, code, pc + 2, p[0]));
CASE(VarWElement) NEXT(var_element(t, code, pc + 3, ReadU16(p)));
CASE(SelfUpdateLit) NEXT(self_update(t, pc, JOINED(), p[0], 1, Step::SelfUpdateLit));
CASE(SelfUpdateVar) NEXT(self_update(t, pc, JOINED(), p[0], 1, Step::SelfUpdateVar));
CASE(SelfUpdateVarLit) NEXT(self_update(t, pc, JOINED(), p[0], 1, Step::SelfUpdateVarLit));
CASE(SelfUpdateElem) NEXT(self_update(t, pc, JOINED(), p[0], 1, Step::SelfUpdateElem));
CASE(SelfUpdateLitW) NEXT(self_update(t, pc, JOINED(), ReadU16(p), 2, Step::SelfUpdateLit));
CASE(SelfUpdateVarW) NEXT(self_update(t, pc, JOINED(), ReadU16(p), 2, Step::SelfUpdateVar));
CASE(SelfUpdateVarLitW) NEXT(self_update(t, pc, JOINED(), ReadU16(p), 2, Step::SelfUpdateVarLit));
CASE(SelfUpdateElemW) NEXT(self_update(t, pc, JOINED(), ReadU16(p), 2, Step::SelfUpdateElem));
CASE(ElemStore) NEXT(element_store(t, pc, JOINED(), p[0], 1));
CASE(ElemStoreW) NEXT(element_store(t, pc, JOINED(), ReadU16(p), 2));
CASE(ElemUpdateLit) NEXT(element_update(t, pc, JOINED(), p[0], 1));
CASE(ElemUpdateLitW) NEXT(element_update(t, pc, JOINED(), ReadU16(p), 2));
CASE(AppendLit) NEXT(append_literal(t, code, pc, p[0], 1));
CASE(AppendLitW) NEXT(append_literal(t, code, pc, ReadU16(p), 2));
CASE(AddStore) NEXT(arith_store(t, code, pc, Step::Add));
CASE(SubStore) NEXT(arith_store(t, code, pc, Step::Sub));
CASE(MulStore) NEXT(arith_store(t, code, pc, Step::Mul));
CASE(Ass) next = pc + 2; t->pc = next; assign(t, p[0]); NEXT(next);
CASE(AssW) next = pc + 3; t->pc = next; assign(t, ReadU16(p)); NEXT(next);
CASE(AssPop) NEXT(assign_pop(t, code, p[0], pc + 3));
CASE(AssWPop) NEXT(assign_pop(t, code, ReadU16(p), pc + 4));
CASE(Jump) next = static_cast<std::uint32_t>(pc + 1 + ReadI16(p)); t->pc = next; NEXT(next);
CASE(JumpW) next = ReadU32(p); t->pc = next; NEXT(next);
CASE(JTrue) CASE(JFalse) {
  if (t->depth < 1) goto L_underflow;
  bool v = item_truth(t, t->items[t->depth - 1]);
  pop_items(t, 1);
  next = (v == (Step(code[pc]) == Step::JTrue)) ? static_cast<std::uint32_t>(pc + 1 + ReadI16(p)) : pc + 3;
  t->pc = next;
  NEXT(next);
}
CASE(Pop) next = pc + 1; t->pc = next; pop_items(t, 1); NEXT(next);
CASE(Line) next = pc + kLineLength; t->pc = next; at_line(t, pc); NEXT(next);
CASE(Skip) next = ReadU32(p); t->pc = next; NEXT(next);
CASE(FarCall) CASE(NearCall)
  if (t->joinedAt[pc]) NEXT_RETURN(run_calls(t, code, pc, left, CallEntry::Step, t->exprOps + t->joinedAt[pc], 0, 0));
  NEXT(plain_call(t, code, pc));
CASE(Ret) CASE(EndF) NEXT_RETURN(leave_call(t, code, pc, false, left));
CASE(RetV) NEXT_RETURN(leave_call(t, code, pc, true, left));
CASE(RetArg) NEXT_RETURN(return_arg(t, code, pc, p[0], left));
CASE(RetVar) NEXT_RETURN(return_var(t, code, pc, p[0], 1, left));
CASE(RetVarW) NEXT_RETURN(return_var(t, code, pc, ReadU16(p), 2, left));
CASE(AddRet) NEXT_RETURN(arith_return(t, code, pc, Step::AddRet, left));
CASE(SubRet) NEXT_RETURN(arith_return(t, code, pc, Step::SubRet, left));
CASE(MulRet) NEXT_RETURN(arith_return(t, code, pc, Step::MulRet, left));
CASE(PreIncTest) LOOP_OR(step_test(t, code, pc, JOINED(), p[0], 1, false));
CASE(PostIncTest) LOOP_OR(step_test(t, code, pc, JOINED(), p[0], 1, true));
CASE(PreDecTest) LOOP_OR(step_test(t, code, pc, JOINED(), p[0], -1, false));
CASE(PostDecTest) LOOP_OR(step_test(t, code, pc, JOINED(), p[0], -1, true));
CASE(PreIncPop) NEXT_TEST(incdec_pop(t, code, p[0], 1, false, pc + 3));
CASE(PostIncPop) NEXT_TEST(incdec_pop(t, code, p[0], 1, true, pc + 3));
CASE(PreDecPop) NEXT_TEST(incdec_pop(t, code, p[0], -1, false, pc + 3));
CASE(PostDecPop) NEXT_TEST(incdec_pop(t, code, p[0], -1, true, pc + 3));
CASE(PreIncWPop) NEXT_TEST(incdec_pop(t, code, ReadU16(p), 1, false, pc + 4));
CASE(PostIncWPop) NEXT_TEST(incdec_pop(t, code, ReadU16(p), 1, true, pc + 4));
CASE(PreDecWPop) NEXT_TEST(incdec_pop(t, code, ReadU16(p), -1, false, pc + 4));
CASE(PostDecWPop) NEXT_TEST(incdec_pop(t, code, ReadU16(p), -1, true, pc + 4));
CASE(ExprVar) CASE(ExprVarW) CASE(ExprArg) CASE(ExprDigit) CASE(ExprInt)
  expr = t->exprOps + t->joinedAt[pc];
  // A loop's test (see loop_ops.h).
  if (expr->small == quick::kRoomLoop && left > 1 && loop_fits(t, stretch = static_cast<std::uint32_t>(expr[-1].k)))
    goto L_loop;
L_expression:
  if (expr->small == quick::kRoomCall) NEXT_RETURN(run_calls(t, code, pc, left, CallEntry::Step, expr, 0, 0));
  NEXT_RETURN(run_calls(t, code, pc, left, CallEntry::Expression, expr, 0, 0));
CASE(PreInc) next = pc + 2; t->pc = next; incdec(t, p[0], 1, false); NEXT(next);
CASE(PostInc) next = pc + 2; t->pc = next; incdec(t, p[0], 1, true); NEXT(next);
CASE(PreDec) next = pc + 2; t->pc = next; incdec(t, p[0], -1, false); NEXT(next);
CASE(PostDec) next = pc + 2; t->pc = next; incdec(t, p[0], -1, true); NEXT(next);
CASE(PreIncW) next = pc + 3; t->pc = next; incdec(t, ReadU16(p), 1, false); NEXT(next);
CASE(PostIncW) next = pc + 3; t->pc = next; incdec(t, ReadU16(p), 1, true); NEXT(next);
CASE(PreDecW) next = pc + 3; t->pc = next; incdec(t, ReadU16(p), -1, false); NEXT(next);
CASE(PostDecW) next = pc + 3; t->pc = next; incdec(t, ReadU16(p), -1, true); NEXT(next);

// A builtin that only computes runs on its arguments where they lie, unless
// builtins are traced or the stack is short; any other runs as a step of
// its own.
CASE(Builtin) {
  const BuiltinHandler pure = bi_pure(p[1], p[0]);
  if (!pure || trace_builtins_on() || t->noResult || p[0] > t->depth) goto L_slow;
  next = pc + 3;
  t->pc = next;
  builtin_in_place(t, pure, p[1], p[0]);
  NEXT(next);
}

L_loop: {
  quick::LoopEnd end = quick::run_loop(t, t->exprOps + stretch, left);
  left = end.left;
  pc = end.next;
  t->pc = pc;
  if (left == 0) return n;
  if (t->state != TaskState::Exec) return n - left;
  // An expression step where the stretch could not run it runs alone, not
  // as a loop's test again.
  if (quick::is_expression(Step(code[pc]))) {
    t->instrStart = pc;
    expr = t->exprOps + t->joinedAt[pc];
    goto L_expression;
  }
  DISPATCH();
}

L_underflow:
  // A test on an empty stack: the task stops.
  stack_underflow(t);
  return n - left + 1;

L_slow: {
  Step op = Step(code[pc]);
  slow_step(t, code, pc, op);
  if (went_back(t, t->pc)) return n - left + 1;
  if (--left == 0 || t->state != TaskState::Exec) return n - left;
  // Others may make another task runnable, chain the task to another
  // program or move its counter.
  if (!kOwnTaskOnly[quick::code_of(op)] && (t->list != &g_run_list || g_run_list.head != t || t->next))
    return n - left;
  code = t->code;
  pc = t->pc;
  DISPATCH();
}
#undef JOINED
#undef CASE
#undef NEXT_TEST
#undef NEXT_RETURN
#undef LOOP_OR
#undef NEXT
#undef DISPATCH
}
