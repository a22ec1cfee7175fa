// run_instruction: one instruction of one task. The program was verified at
// load (opcodes, operand numbers, jump targets), so operands are used as they
// stand; only what depends on the run (stack depth, string room, indexes held
// in values) is checked here.
#include <array>
#include <cstring>

#include "engine/builtins.h"
#include "engine/interp.h"
#include "engine/log.h"
#include "engine/text.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"
#include "object_calls.h"
#include "quick_ops.h"
#include "stack_ops.h"

namespace {

using kx::ReadI16;
using kx::ReadU16;
using kx::ReadU32;

// Length in characters of a text operand at p (unaligned UTF-16LE).
inline std::size_t code_text_len(const std::uint8_t* p) {
  std::size_t n = 0;
  while (p[2 * n] | p[2 * n + 1]) ++n;
  return n;
}

// A literal: its length, and its value when it is at most nine plain digits.
[[gnu::always_inline]] inline void push_literal(TaskContext* t, const std::uint8_t* p, std::uint32_t pc) {
  std::uint32_t value = 0;
  bool digits = true;
  std::size_t n = 0;
  for (;; ++n) {
    unsigned c = p[2 * n] | (p[2 * n + 1] << 8);
    if (!c) break;
    unsigned d = c - u'0';
    if (d < 10 && n < 9) value = value * 10 + d;
    else digits = false;
  }
  t->pc = pc + 3 + 2 * static_cast<std::uint32_t>(n);
  if (push_bytes(t, p, n) && digits) mark_number(t, static_cast<std::int32_t>(value));
}

// Pushes a variable's value; its number, when known, goes with it.
[[gnu::always_inline]] inline bool push_var(TaskContext* t, unsigned v) {
  const VarNumber& c = t->varNumbers[v];
  if (c.known == VarKnown::Written || c.known == VarKnown::Unwritten) return push_value_n(t, c.value, c.len);
  if (!push_text(t, t->vars[v])) return false;
  if (c.known == VarKnown::Reading) mark_number(t, c.value);
  return true;
}

// Stores n in variable v; false when the variable's room cut it (its text
// then holds the cut writing).
[[gnu::always_inline]] inline bool store_int(TaskContext* t, unsigned v, std::int32_t n) {
  std::size_t cap = t->varLengths[v];
  std::uint32_t len = value_len(n);
  if (len <= cap) {
    t->varNumbers[v] = VarNumber{n, VarKnown::Unwritten, static_cast<std::uint8_t>(len)};
    return true;
  }
  char16_t buf[12];
  int_to_text(n, buf);
  copy_short(t->vars[v], buf, cap);
  t->vars[v][cap] = 0;
  t->varNumbers[v] = VarNumber{};
  return false;
}

inline const char16_t* top_text(TaskContext* t, std::uint32_t k) {
  return item_text(t, t->items[t->depth - 1 - k]);
}

// Stores text into a slot of 'cap' characters, cut and terminated there.
inline std::size_t store_cut(char16_t* dst, const char16_t* src, std::size_t cap) {
  std::size_t n = text_len(src);
  if (n > cap) n = cap;
  copy_chars(dst, src, n);
  dst[n] = 0;
  return n;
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

inline std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

[[gnu::always_inline]] inline bool compare(unsigned op, std::int32_t a, std::int32_t b) {
  switch (op) {
    case 15: return a == b;
    case 16: return a != b;
    case 17: return a > b;
    case 18: return a < b;
    case 19: return a >= b;
    default: return a <= b;
  }
}

[[gnu::always_inline]] inline void arith(TaskContext* t, unsigned op) {
  std::int32_t a, b;
  if (!pop_ints(t, a, b)) return;
  switch (op) {
    case 9: push_value(t, wrap(std::int64_t(a) + b)); return;
    case 10: push_value(t, wrap(std::int64_t(a) - b)); return;
    case 11: push_value(t, wrap(std::int64_t(a) * b)); return;
    case 12:
      if (b == 0) push_bytes(t, u"", 0);
      else push_value(t, (b == -1) ? wrap(-std::int64_t(a)) : a / b);
      return;
    case 80:
      if (b == 0) push_bytes(t, u"", 0);
      else push_value(t, (b == -1) ? 0 : a % b);
      return;
    default: push_truth(t, compare(op, a, b)); return;
  }
}

// Text equality of the two top items.
bool top_texts_equal(TaskContext* t) {
  StackItem& ib = t->items[t->depth - 1];
  StackItem& ia = t->items[t->depth - 2];
  if (item_is_value(ia) && item_is_value(ib)) return ia.aux == ib.aux;
  std::size_t la = item_len(t, ia);
  return la == item_len(t, ib) && std::memcmp(item_text(t, ia), item_text(t, ib), la * 2) == 0;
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
  StackItem& it = t->items[t->depth - 1];
  std::size_t cap = t->varLengths[v];
  if (item_is_value(it) && it.len <= cap) {
    auto len = static_cast<std::uint8_t>(it.len);
    t->varNumbers[v] = VarNumber{static_cast<std::int32_t>(it.aux), VarKnown::Unwritten, len};
    return;
  }
  item_text(t, it);
  char16_t* text = t->strings.data() + it.str;
  char16_t* var = t->vars[v];
  std::size_t len = item_len(t, it);
  std::size_t n = len < cap ? len : cap;
  copy_chars(var, text, n);
  var[n] = 0;
  bool cut = n < len;
  bool reads = item_has_number(it) && !cut;
  t->varNumbers[v] = reads ? VarNumber{static_cast<std::int32_t>(it.aux), VarKnown::Reading} : VarNumber{};
  if (it.str != 0 && cut) {
    text[n] = 0;
    it.kind = kItemString;
    it.len = static_cast<std::uint32_t>(n);
    t->strTop = it.str + static_cast<std::uint32_t>(n) + 1;
  }
}

[[gnu::always_inline]] inline void incdec(TaskContext* t, unsigned v, int delta, bool post) {
  std::int32_t old = var_int(t, v);
  if (post && !push_var(t, v)) return;
  std::int32_t value = wrap(std::int64_t(old) + delta);
  bool whole = store_int(t, v, value);
  if (post) return;
  if (whole) push_value(t, value);
  else push_bytes(t, t->vars[v], t->varLengths[v]);
}

// Where control goes on from 'next' without running anything: past a line
// marker and through an unconditional jump (one of each, so that a jump to
// itself still returns to the scheduler).
[[gnu::always_inline]] inline std::uint32_t go_on(const std::uint8_t* code, std::uint32_t next) {
  if (code[next] == 49) next += 5;
  if (code[next] == 27) {
    next = static_cast<std::uint32_t>(next + 1 + ReadI16(code + next + 1));
    if (code[next] == 49) next += 5;
  }
  return next;
}

// Whether there is room for 'items' more items and 'chars' more characters.
[[gnu::always_inline]] inline bool room_for(const TaskContext* t, std::uint32_t items, std::size_t chars) {
  return t->depth + items <= t->stackCapacity && t->strTop + chars <= t->stringCapacity + 1;
}

// Room enough to push a variable's text or number.
[[gnu::always_inline]] inline std::size_t var_room(const TaskContext* t, unsigned v) {
  std::size_t cap = t->varLengths[v];
  return (cap > 11 ? cap : 11) + 1;
}

// The value of the quickened push at 'at', which moves past it.
[[gnu::always_inline]] inline std::int32_t take_literal(const std::uint8_t* code, std::uint32_t& at) {
  const std::uint8_t* q = code + at;
  if (q[0] == quick::kPushDigit || q[0] == quick::kDigitArith) {
    at += 5;
    return q[1];
  }
  at += ReadU16(q + 5);
  return static_cast<std::int32_t>(ReadU32(q + 1));
}

// The joined instructions below return the instruction they go on with.
// Each runs its first instruction alone where the whole could stop the task
// on the way (no room for what it would push), so errors come as before.

// Whether a joined step that starts with the push of variable v has room
// for the items and characters its pushes take at most; when not, the
// variable's push runs alone, going on at 'at'.
[[gnu::always_inline]] inline bool pushes_fit(TaskContext* t, unsigned v, std::uint32_t at, std::uint32_t items,
                                              std::size_t chars) {
  if (room_for(t, items, chars)) return true;
  t->pc = at;
  push_var(t, v);
  return false;
}

// A variable against a literal, then a conditional jump.
[[gnu::always_inline]] inline std::uint32_t var_test_jump(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                         unsigned v, std::uint32_t width) {
  std::uint32_t at = pc + 1 + width;
  if (!pushes_fit(t, v, at, 2, var_room(t, v) + 11)) return at;
  std::int32_t k = take_literal(code, at);
  bool holds = compare(code[at], var_int(t, v), k);
  std::uint32_t jump = at + 1;
  std::uint32_t next = holds == (code[jump] == 28) ? static_cast<std::uint32_t>(jump + 1 + ReadI16(code + jump + 1))
                                                    : jump + 3;
  next = go_on(code, next);
  t->pc = next;
  return next;
}

// +, - or * by its code, which a later join may have changed into its stored form.
[[gnu::always_inline]] inline std::int32_t arith3(unsigned op, std::int32_t a, std::int32_t b) {
  if (op > quick::kArithStore) op -= quick::kArithStore;
  std::int64_t r = op == 9 ? std::int64_t(a) + b : op == 10 ? std::int64_t(a) - b : std::int64_t(a) * b;
  return wrap(r);
}

// A variable and a literal added, subtracted or multiplied.
[[gnu::always_inline]] inline std::uint32_t var_arith(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                     unsigned v, std::uint32_t width) {
  std::uint32_t at = pc + 1 + width;
  if (!pushes_fit(t, v, at, 2, var_room(t, v) + 11)) return at;
  std::int32_t k = take_literal(code, at);
  std::uint32_t next = at + 1;
  t->pc = next;
  push_value(t, arith3(code[at], var_int(t, v), k));
  return next;
}

// +, - or * of the two top items stored in a variable, the result dropped.
[[gnu::always_inline]] inline std::uint32_t arith_store(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                       unsigned op) {
  const std::uint8_t* ass = code + pc + 1;
  bool wide = (*ass & ~quick::kThenPop) == 54;
  unsigned v = wide ? ReadU16(ass + 1) : ass[1];
  if (t->depth < 2 || t->items[t->depth - 2].mark + 12 > t->stringCapacity + 1) {
    t->pc = pc + 1;
    arith(t, op);
    return pc + 1;
  }
  std::uint32_t next = go_on(code, pc + (wide ? 5 : 4));
  t->pc = next;
  std::int32_t a, b;
  pop_ints(t, a, b);
  store_int(t, v, arith3(op, a, b));
  return next;
}

// A literal added to, taken from or multiplied with the top item.
[[gnu::always_inline]] inline std::uint32_t arith_literal(TaskContext* t, const std::uint8_t* code, std::uint32_t pc) {
  std::uint32_t next = pc;
  std::int32_t k = take_literal(code, next);
  if (t->depth < 1 || !room_for(t, 1, 11)) {
    t->pc = next;
    push_value(t, k);
    return next;
  }
  unsigned op = code[next++];
  std::int32_t a = item_int(t, t->items[t->depth - 1]);
  pop_items(t, 1);
  t->pc = next;
  push_value(t, arith3(op, a, k));
  return next;
}

// `a = a op X`, the value dropped (see quick::kSelfUpdate). Where the pushes
// of a, X's parts and the intermediate result might not fit, a's push runs
// alone.
[[gnu::always_inline]] inline std::uint32_t self_update(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                       unsigned a, std::uint32_t width, unsigned form) {
  std::uint32_t at = pc + 1 + width;
  std::size_t need = var_room(t, a) + 12;
  std::int32_t x;
  if (form == 0) {
    x = take_literal(code, at);
  } else {
    bool wide = (code[at] & 1) != 0;  // 53 and kVarWArith are odd, 2 and kVarArith even
    unsigned b = wide ? ReadU16(code + at + 1) : code[at + 1];
    need += var_room(t, b);
    at += wide ? 3 : 2;
    x = var_int(t, b);
    if (form == 2) {
      std::int32_t k = take_literal(code, at);
      x = arith3(code[at++], x, k);
    }
  }
  if (!pushes_fit(t, a, pc + 1 + width, 3, need)) return pc + 1 + width;
  std::int32_t r = arith3(code[at], var_int(t, a), x);
  std::uint32_t next = go_on(code, at + (width == 1 ? 3 : 4) + 1);
  t->pc = next;
  store_int(t, a, r);
  return next;
}

// An increment whose result is popped at once: only the variable changes,
// unless the push would have stopped the task, which the plain path reports.
[[gnu::always_inline]] inline std::uint32_t incdec_pop(TaskContext* t, const std::uint8_t* code, unsigned v, int delta,
                                                      bool post, std::uint32_t next) {
  if (!room_for(t, 1, var_room(t, v))) {
    t->pc = next - 1;
    incdec(t, v, delta, post);
    return next - 1;
  }
  next = go_on(code, next);
  t->pc = next;
  store_int(t, v, wrap(std::int64_t(var_int(t, v)) + delta));
  return next;
}

[[gnu::always_inline]] inline std::uint32_t assign_pop(TaskContext* t, const std::uint8_t* code, unsigned v,
                                                      std::uint32_t next) {
  if (t->depth < 1) {
    t->pc = next - 1;
    stack_underflow(t);
    return next - 1;
  }
  next = go_on(code, next);
  t->pc = next;
  assign(t, v);
  pop_items(t, 1);
  return next;
}

void push_element(TaskContext* t, unsigned a) {
  if (t->depth < 1) return stack_underflow(t);
  std::int32_t i = item_int(t, t->items[t->depth - 1]);
  pop_items(t, 1);
  const ArrayDesc& d = t->program->arrayDescs[a];
  if (i < d.low || i > d.high) {
    log_error("617 array index =%d out of bounds", i);
    push_bytes(t, u"", 0);
    return;
  }
  push_text(t, t->arrays[a] + std::size_t(i - d.low) * (d.elemLen + 1u));
}

void store_element(TaskContext* t, unsigned a) {
  if (t->depth < 2) return stack_underflow(t);
  const char16_t* v = top_text(t, 0);
  std::int32_t i = item_int(t, t->items[t->depth - 2]);
  pop_items(t, 2);
  const ArrayDesc& d = t->program->arrayDescs[a];
  if (i < d.low || i > d.high) {
    log_error("617 array index=%d out of bounds", i);
    push_bytes(t, u"", 0);
    return;
  }
  char16_t* e = t->arrays[a] + std::size_t(i - d.low) * (d.elemLen + 1u);
  std::size_t n = store_cut(e, v, d.elemLen);
  push_bytes(t, e, n);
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

bool call(TaskContext* t, unsigned nargs, std::uint32_t target, std::uint32_t back) {
  if (t->depth + 2 > t->stackCapacity) {
    stack_overflow(t);
    return false;
  }
  if (nargs > t->depth) {
    stack_underflow(t);
    return false;
  }
  t->items[t->depth++] = StackItem{0, t->strTop, back, kItemReturn};
  t->items[t->depth++] = StackItem{0, t->strTop, (t->frame & 0xFFFF) | (nargs << 16), kItemLink};
  t->frame = t->depth - 1;
  t->pc = target;
  return true;
}

// Leaves the current call; false after a stack error (the task is stopped).
bool do_return(TaskContext* t) {
  std::uint32_t f = t->frame;
  if (f < 1 || f >= t->depth || t->items[f].kind != kItemLink ||
      t->items[f - 1].kind != kItemReturn || (t->items[f].aux >> 16) > f - 1) {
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

void builtin_call(TaskContext* t, unsigned nargs, unsigned number, bool plugin) {
  if (nargs > t->depth) return stack_underflow(t);
  g_call.number = static_cast<int>(number);
  g_call.argc = nargs < kMaxBuiltinArgs ? static_cast<int>(nargs) : kMaxBuiltinArgs;
  std::uint32_t first = t->depth - nargs;
  for (int i = 0; i < g_call.argc; ++i) {
    g_call.args[i] = item_text(t, t->items[first + i]);
    g_call.ints[i] = item_int(t, t->items[first + i]);
  }
  pop_items(t, nargs);
  std::uint32_t depthAfterPop = t->depth;
  if (plugin) {
    g_plugin_call(number);
    if (t->state == TaskState::Exec && t->depth == depthAfterPop) task_push_str(t, bi_result());
    return;
  }
  bi_dispatch();
  if (t->state == TaskState::Exec) task_push_str(t, bi_result());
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

void end_call(TaskContext* t, bool withValue) {
  if (t->frame == 0) return StopTask(t, u"");
  if (withValue && t->depth < 1) return stack_underflow(t);
  if (withValue && item_is_value(t->items[t->depth - 1])) {
    std::int32_t v = static_cast<std::int32_t>(t->items[t->depth - 1].aux);
    if (do_return(t)) push_value(t, v);
    return;
  }
  const char16_t* v = withValue ? top_text(t, 0) : u"";
  std::size_t n = withValue ? item_len(t, t->items[t->depth - 1]) : 0;
  if (do_return(t)) push_bytes(t, v, n);
}

// Pushes argument k of the current call.
void push_arg(TaskContext* t, unsigned k) {
  if (t->frame < k + 2) {
    push_bytes(t, u"", 0);
    return;
  }
  StackItem& it = t->items[t->frame - k - 2];
  if (item_is_value(it)) push_value_n(t, static_cast<std::int32_t>(it.aux), it.len);
  else push_text(t, item_text(t, it));
}

void restart(TaskContext* t) {
  task_cleanup(t, true, false);
  task_reset(t);
}

// Instructions that touch only their own task's values, stack and counter
// (their failures stop the task): after them no other task can have become
// runnable, so the lone task goes on without looking at the run list.
constexpr std::array<bool, 256> kOwnTaskOnly = [] {
  std::array<bool, 256> own{};
  for (int op : {1, 2, 3, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                      30, 32, 33, 34, 37, 38, 39, 40, 41, 42, 44, 45, 48, 49, 50, 53, 54, 55, 56, 57, 58, 59, 60,
                      61, 62, 63, 64, 65, 67, 74, 76, 80, int(quick::kPushDigit), int(quick::kPushInt),
                 int(quick::kVarTestJump), int(quick::kVarWTestJump), int(quick::kDigitArith), int(quick::kIntArith),
                 int(quick::kVarArith), int(quick::kVarWArith), int(quick::kSelfUpdate), int(quick::kSelfUpdate + 1),
                 int(quick::kSelfUpdate + 2), int(quick::kSelfUpdate + 3), int(quick::kSelfUpdate + 4),
                 int(quick::kSelfUpdate + 5), int(quick::kArithStore + 9),
                 int(quick::kArithStore + 10), int(quick::kArithStore + 11)})
    own[op] = true;
  for (unsigned op : {26, 54, 39, 40, 41, 42, 55, 56, 57, 58}) own[op | quick::kThenPop] = true;
  return own;
}();

// What step gives back after an instruction outside the hot set, which
// leaves the next instruction in t->pc: whether it touched only its task.
constexpr std::uint32_t kRanOwn = 0xFFFFFFFE, kRanOther = 0xFFFFFFFF;

// Instructions outside the hot set; they leave the next instruction in t->pc.
[[gnu::noinline]] void slow_step(TaskContext* t, const std::uint8_t* code, std::uint32_t pc, unsigned op) {
  const std::uint8_t* p = code + pc + 1;
  switch (op) {
    case 1: push_literal(t, p, pc); return;
    case 3: t->pc = pc + 2; push_arg(t, p[0]); return;
    case 7: call(t, p[0], ReadU32(p + 1), pc + 6); return;
    case 30: call(t, p[0], static_cast<std::uint32_t>(pc + 2 + ReadI16(p + 1)), pc + 4); return;
    case 13: {
      t->pc = pc + 1;
      if (t->depth < 1) return stack_underflow(t);
      std::int32_t v = item_int(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      push_value(t, wrap(-std::int64_t(v)));
      return;
    }
    case 14: t->pc = pc + 1; concat(t); return;
    case 21: t->pc = pc + 1; str_compare(t, true); return;
    case 22: t->pc = pc + 1; str_compare(t, false); return;
    case 25: {
      t->pc = pc + 1;
      if (t->depth < 1) return stack_underflow(t);
      bool v = item_truth(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      push_truth(t, !v);
      return;
    }
    case 31: t->pc = pc + 3; builtin_call(t, p[0], p[1], false); return;
    case 66: t->pc = pc + 4; builtin_call(t, p[0], ReadU16(p + 1), false); return;
    case 52: t->pc = pc + 3; builtin_call(t, p[0], p[1], true); return;
    case 79: t->pc = pc + 4; builtin_call(t, p[0], ReadU16(p + 1), true); return;
    case 32: case 37: t->pc = pc + 1; end_call(t, false); return;
    case 33: t->pc = pc + 1; end_call(t, true); return;
    case 35: t->pc = pc + 1; StopTask(t, u""); return;
    case 38: {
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
    case 44: t->pc = pc + 2; push_element(t, p[0]); return;
    case 45: t->pc = pc + 2; store_element(t, p[0]); return;
    case 46:
      task_restore_signal(t);
      t->flags = 0;
      t->deferDepth = 0;
      return;
    case 47: restart(t); return;
    case 48: t->pc = pc + 3 + 2 * static_cast<std::uint32_t>(code_text_len(p)); return;
    case 50: t->pc = pc + 7 + 2 * static_cast<std::uint32_t>(code_text_len(p + 4)); return;
    case 59: t->pc = pc + 2; assign_indirect(t, var_int(t, p[0])); return;
    case 60: t->pc = pc + 3; assign_indirect(t, var_int(t, ReadU16(p))); return;
    case 61: t->pc = pc + 2; push_indirect(t, var_int(t, p[0])); return;
    case 62: t->pc = pc + 3; push_indirect(t, var_int(t, ReadU16(p))); return;
    case 63: t->pc = pc + 2; push_indirect(t, text_to_int(task_arg(t, p[0]))); return;
    case 64: t->pc = pc + 2; assign_indirect(t, text_to_int(task_arg(t, p[0]))); return;
    case 65:
      if (t->flags & kTaskInOnsignal) t->flags = 0;
      t->pc = ReadU32(p);
      task_restore_base(t);
      return;
    case 67: iswitch(t, code); return;
    case 69: case 70: case 71: object_call(t, op, p); return;
    case 72:
      t->pc = pc + 2;
      if (t->frame == 0) {
        log_error("I_RETEVT: invalid frame pointer 0");
        StopTask(t, u"");
        return;
      }
      // A handler leaves no value: it ran between two instructions.
      if (do_return(t)) object_event_return(t);
      return;
    case 73: t->pc = pc + 5; object_assign(t, ReadU16(p), ReadU16(p + 2)); return;
    case 74: jump_indirect(t, code); return;
    case 77: t->pc = pc + 1; object_do_event(t); return;
    case 78: t->pc = pc + 1; object_wait_event(t); return;
    default:
      StopTask(t, u"?");
      t->pc = pc + 1;
      return;
  }
}

// The hot set inline; returns the next instruction (also left in t->pc), so
// a run of them keeps it in a register, or kRanOwn / kRanOther.
[[gnu::always_inline]] inline std::uint32_t step(TaskContext* t, const std::uint8_t* code, std::uint32_t pc,
                                                unsigned op) {
  t->instrStart = pc;
  const std::uint8_t* p = code + pc + 1;
  std::uint32_t next;
  switch (op) {
    case 2: next = pc + 2; t->pc = next; push_var(t, p[0]); return next;
    case 53: next = pc + 3; t->pc = next; push_var(t, ReadU16(p)); return next;
    case quick::kPushDigit: next = pc + 5; t->pc = next; push_value(t, p[0]); return next;
    case quick::kPushInt:
      next = pc + ReadU16(p + 4);
      t->pc = next;
      push_value(t, static_cast<std::int32_t>(ReadU32(p)));
      return next;
    case 9: case 10: case 11: case 12: case 80:
    case 15: case 16: case 17: case 18: case 19: case 20:
      next = pc + 1;
      t->pc = next;
      arith(t, op);
      return next;
    case 23: case 24: {
      if (t->depth < 1) break;
      bool v = item_truth(t, t->items[t->depth - 1]);
      if (v == (op == 24)) {
        next = static_cast<std::uint32_t>(pc + 1 + ReadI16(p));
      } else {
        next = pc + 3;
        pop_items(t, 1);
      }
      t->pc = next;
      return next;
    }
    case quick::kVarTestJump: return var_test_jump(t, code, pc, p[0], 1);
    case quick::kVarWTestJump: return var_test_jump(t, code, pc, ReadU16(p), 2);
    case quick::kDigitArith: case quick::kIntArith: return arith_literal(t, code, pc);
    case quick::kVarArith: return var_arith(t, code, pc, p[0], 1);
    case quick::kVarWArith: return var_arith(t, code, pc, ReadU16(p), 2);
    case quick::kSelfUpdate: return self_update(t, code, pc, p[0], 1, 0);
    case quick::kSelfUpdate + 1: return self_update(t, code, pc, ReadU16(p), 2, 0);
    case quick::kSelfUpdate + 2: return self_update(t, code, pc, p[0], 1, 1);
    case quick::kSelfUpdate + 3: return self_update(t, code, pc, ReadU16(p), 2, 1);
    case quick::kSelfUpdate + 4: return self_update(t, code, pc, p[0], 1, 2);
    case quick::kSelfUpdate + 5: return self_update(t, code, pc, ReadU16(p), 2, 2);
    case quick::kArithStore + 9: case quick::kArithStore + 10: case quick::kArithStore + 11:
      return arith_store(t, code, pc, op - quick::kArithStore);
    case 26: next = pc + 2; t->pc = next; assign(t, p[0]); return next;
    case 54: next = pc + 3; t->pc = next; assign(t, ReadU16(p)); return next;
    case quick::kThenPop | 26: return assign_pop(t, code, p[0], pc + 3);
    case quick::kThenPop | 54: return assign_pop(t, code, ReadU16(p), pc + 4);
    case 27: next = static_cast<std::uint32_t>(pc + 1 + ReadI16(p)); t->pc = next; return next;
    case 76: next = ReadU32(p); t->pc = next; return next;
    case 28: case 29: {
      if (t->depth < 1) break;
      bool v = item_truth(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      next = (v == (op == 28)) ? static_cast<std::uint32_t>(pc + 1 + ReadI16(p)) : pc + 3;
      t->pc = next;
      return next;
    }
    case 34: next = pc + 1; t->pc = next; pop_items(t, 1); return next;
    case 49: next = pc + 5; t->pc = next; return next;
    case quick::kThenPop | 39: return incdec_pop(t, code, p[0], 1, false, pc + 3);
    case quick::kThenPop | 40: return incdec_pop(t, code, p[0], 1, true, pc + 3);
    case quick::kThenPop | 41: return incdec_pop(t, code, p[0], -1, false, pc + 3);
    case quick::kThenPop | 42: return incdec_pop(t, code, p[0], -1, true, pc + 3);
    case quick::kThenPop | 55: return incdec_pop(t, code, ReadU16(p), 1, false, pc + 4);
    case quick::kThenPop | 56: return incdec_pop(t, code, ReadU16(p), 1, true, pc + 4);
    case quick::kThenPop | 57: return incdec_pop(t, code, ReadU16(p), -1, false, pc + 4);
    case quick::kThenPop | 58: return incdec_pop(t, code, ReadU16(p), -1, true, pc + 4);
    case 39: next = pc + 2; t->pc = next; incdec(t, p[0], 1, false); return next;
    case 40: next = pc + 2; t->pc = next; incdec(t, p[0], 1, true); return next;
    case 41: next = pc + 2; t->pc = next; incdec(t, p[0], -1, false); return next;
    case 42: next = pc + 2; t->pc = next; incdec(t, p[0], -1, true); return next;
    case 55: next = pc + 3; t->pc = next; incdec(t, ReadU16(p), 1, false); return next;
    case 56: next = pc + 3; t->pc = next; incdec(t, ReadU16(p), 1, true); return next;
    case 57: next = pc + 3; t->pc = next; incdec(t, ReadU16(p), -1, false); return next;
    case 58: next = pc + 3; t->pc = next; incdec(t, ReadU16(p), -1, true); return next;
    default:
      slow_step(t, code, pc, op);
      return kOwnTaskOnly[op] ? kRanOwn : kRanOther;
  }
  // A test on an empty stack: the task stops.
  stack_underflow(t);
  return kRanOwn;
}

}  // namespace

const char* opcode_name(unsigned code) { return kx::OpcodeName(quick::original(code)).data(); }

void run_instruction(TaskContext* t) { run_lone_task(t, 1); }

std::uint32_t run_lone_task(TaskContext* t, std::uint32_t n) {
  std::uint32_t left = n;
  std::uint32_t pc = t->pc;
  for (;;) {
    const std::uint8_t* code = t->code;
    --left;
    pc = step(t, code, pc, code[pc]);
    if (left == 0 || t->state != TaskState::Exec) break;
    if (pc < kRanOwn) continue;
    // Others may make another task runnable, chain the task to another
    // program or move its counter.
    if (pc == kRanOther && (t->list != &g_run_list || g_run_list.head != t || t->next)) break;
    pc = t->pc;
  }
  return n - left;
}
