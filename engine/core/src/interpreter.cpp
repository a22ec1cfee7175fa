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
#include "stack_ops.h"

namespace {

using kx::ReadI16;
using kx::ReadU16;
using kx::ReadU32;

// Length in characters of a text operand at p (unaligned UTF-16LE).
inline std::size_t code_text_len(const std::uint8_t* p) {
  // Both bytes of a pair must be zero to end the text, so a character with one zero byte, such as
  // 'A' (0x41 0x00), does not stop the count.
  std::size_t n = 0;
  while (p[2 * n] | p[2 * n + 1]) ++n;
  return n;
}

// A literal: its length, and its value when it is at most nine plain digits.
[[gnu::always_inline]] inline void push_literal(TaskContext* t, const std::uint8_t* p, std::uint32_t pc) {
  // One pass finds length and value together. Nine digits give at most 999999999, so neither the
  // sum nor the cast to a signed number can overflow. The text itself is pushed as written: "007"
  // stays "007" and is only marked with the value 7.
  std::uint32_t value = 0;
  bool digits = true;
  std::size_t n = 0;
  for (;; ++n) {
    unsigned c = p[2 * n] | (p[2 * n + 1] << 8);
    if (!c) break;
    // Unsigned, so a character below '0' wraps to a huge value and the single test d < 10 covers
    // both ends of the range.
    unsigned d = c - u'0';
    // A tenth digit fails n < 9 and clears the flag, but the loop runs on because the full length
    // is still needed.
    if (d < 10 && n < 9) value = value * 10 + d;
    else digits = false;
  }
  // One opcode byte, two bytes a character and two for the terminator: "12" at pc 100 goes on at
  // 107.
  t->pc = pc + 3 + 2 * static_cast<std::uint32_t>(n);
  if (push_bytes(t, p, n) && digits) mark_number(t, static_cast<std::int32_t>(value));
}

// The number cache entry of variable v, grown on first use.
[[gnu::noinline]] void grow_var_numbers(TaskContext* t, unsigned v) {
  // Grows to the full variable count at once, so later lookups below varCount find their entry
  // without another resize.
  t->varNumbers.resize(v < t->varCount ? t->varCount : v + 1);
}

// The reference points into varNumbers and is lost when the vector grows, so do not keep it across
// a lookup of another variable.
[[gnu::always_inline]] inline VarNumber& var_number(TaskContext* t, unsigned v) {
  if (v >= t->varNumbers.size()) grow_var_numbers(t, v);
  return t->varNumbers[v];
}

// True while the variable still holds the text the entry was read from.
[[gnu::always_inline]] inline bool holds_number(const VarNumber& c, const char16_t* var, std::size_t cap) {
  // Entries outlive the program a task slot ran before: only one that fits
  // the variable's room is compared, so the comparison stays inside it.
  if (c.len > 11 || c.len > cap) return false;
  // The terminator test is needed because equal_short looks at c.len characters only: an entry
  // "12" would otherwise match a variable that now holds "123".
  return equal_short(var, c.text, c.len) && var[c.len] == 0;
}

// Eleven characters hold the longest 32-bit number, "-2147483648". A longer text, such as one with
// many leading zeros, gets length 0xFF, which holds_number refuses, so the old entry cannot match
// by accident.
[[gnu::always_inline]] inline void keep_number(VarNumber& c, const char16_t* text, std::size_t n, std::int32_t v) {
  if (n > 11) {
    c.len = 0xFF;
    return;
  }
  copy_short(c.text, text, n);
  c.len = static_cast<std::uint8_t>(n);
  c.value = v;
}

// The cached text is compared with the variable on each push, so code that writes a variable need
// not touch the cache: a stale entry just fails the comparison, and the variable is pushed as
// plain text.
[[gnu::always_inline]] inline void push_var(TaskContext* t, unsigned v) {
  const char16_t* var = t->vars[v];
  const VarNumber& c = var_number(t, v);
  if (!holds_number(c, var, t->varLengths[v])) {
    push_text(t, var);
    return;
  }
  // Marking applies to the item just pushed, so it must not happen when the push failed.
  if (push_short(t, c.text, c.len)) mark_number(t, c.value);
}

// Counts down from the top, 0 being the top item. The caller must have checked that depth is
// greater than k.
inline const char16_t* top_text(TaskContext* t, std::uint32_t k) {
  return item_text(t, t->items[t->depth - 1 - k]);
}

// Stores text into a slot of 'cap' characters, cut and terminated there.
inline std::size_t store_cut(char16_t* dst, const char16_t* src, std::size_t cap) {
  // The slot needs cap + 1 characters, as the terminator goes after the last one kept. The result
  // is the length stored, not that of the source.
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
  // items[depth] is now the entry of the former operand a. Its mark is the string top from before
  // it was pushed, so this one assignment frees the texts of both operands.
  t->strTop = t->items[t->depth].mark;
  return true;
}

// Keeps the low 32 bits. The callers compute in 64 bits, where the result fits, so 2147483647 + 1
// becomes -2147483648 without signed overflow.
inline std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The operands are gone before the result is pushed. With fewer than two items pop_ints has
// already reported the underflow and nothing is pushed.
[[gnu::always_inline]] inline void arith(TaskContext* t, unsigned op) {
  std::int32_t a, b;
  if (!pop_ints(t, a, b)) return;
  switch (op) {
    case 9: push_number(t, wrap(std::int64_t(a) + b)); return;
    case 10: push_number(t, wrap(std::int64_t(a) - b)); return;
    case 11: push_number(t, wrap(std::int64_t(a) * b)); return;
    case 12:
      // Division by zero gives the empty text instead of a trap. A divisor of -1 is done as a
      // negation in 64 bits, because -2147483648 / -1 does not fit in 32 bits; wrapped, it gives
      // -2147483648 again.
      if (b == 0) push_bytes(t, u"", 0);
      else push_number(t, (b == -1) ? wrap(-std::int64_t(a)) : a / b);
      return;
    case 80:
      // The remainder by -1 is 0 for any a, and is not computed because -2147483648 % -1 overflows
      // like the division. Otherwise the sign follows a: -7 % 3 is -1.
      if (b == 0) push_bytes(t, u"", 0);
      else push_number(t, (b == -1) ? 0 : a % b);
      return;
    case 15: push_truth(t, a == b); return;
    case 16: push_truth(t, a != b); return;
    case 17: push_truth(t, a > b); return;
    case 18: push_truth(t, a < b); return;
    case 19: push_truth(t, a >= b); return;
    // Only opcode 20 gets here, as step passes no others to this function.
    default: push_truth(t, a <= b); return;
  }
}

// Text equality of the two top items.
bool top_texts_equal(TaskContext* t) {
  const StackItem& ib = t->items[t->depth - 1];
  const StackItem& ia = t->items[t->depth - 2];
  std::size_t la = item_len(t, ia);
  // Lengths are compared first, so memcmp reads no further than both texts reach.
  return la == item_len(t, ib) && std::memcmp(item_text(t, ia), item_text(t, ib), la * 2) == 0;
}

// Compares as text, where "1" and "01" differ; opcodes 15 and 16 compare the same items as
// integers and find them equal.
void str_compare(TaskContext* t, bool wantEqual) {
  if (t->depth < 2) return stack_underflow(t);
  // Must come before the pop, while the two texts are still held by the stack.
  bool eq = top_texts_equal(t);
  pop_items(t, 2);
  push_truth(t, eq == wantEqual);
}

void concat(TaskContext* t) {
  if (t->depth < 2) return stack_underflow(t);
  StackItem& ia = t->items[t->depth - 2];
  StackItem& ib = t->items[t->depth - 1];
  char16_t* a = t->strings.data() + ia.str;
  const char16_t* b = t->strings.data() + ib.str;
  std::size_t la = item_len(t, ia), lb = item_len(t, ib);
  std::size_t max = static_cast<std::size_t>(max_string_length());
  // A result over the limit is cut at its end. When a alone is too long, n is below la and nothing
  // of b is used.
  std::size_t n = la + lb < max ? la + lb : max;
  // In-place case: b lies behind a and its terminator, so b is moved down over that terminator.
  // With "ab" at 10 and "cde" at 13, b moves to 12, the new terminator is at 15 and strTop becomes
  // 16. The ranges may overlap, hence memmove.
  if ((ia.kind == kItemString || ia.kind == kItemNumber) && ia.str != 0 && ib.str >= ia.str + la + 1) {
    if (n > la) std::memmove(a + la, b, (n - la) * 2);
    a[n] = 0;
    // A number item must turn into a string here: 1 joined with 2 is "12", while aux would still
    // say 1.
    ia.kind = kItemString;
    ia.len = static_cast<std::uint32_t>(n);
    t->depth -= 1;
    t->strTop = ia.str + static_cast<std::uint32_t>(n) + 1;
    return;
  }
  // Operands that are not laid out one after the other: build the text at the top.
  std::u16string joined(a, la);
  // The text is built in a copy because the pop frees the space that push_bytes then writes to.
  // The resize below can only shorten, as n is at most la + lb.
  joined.append(b, lb);
  joined.resize(n);
  pop_items(t, 2);
  push_bytes(t, joined.data(), n);
}

char16_t* var_ptr(TaskContext* t, unsigned v) { return t->vars[v]; }

// The value stays on the stack as the result of the assignment, which is why nothing is popped
// here.
[[gnu::always_inline]] inline void assign(TaskContext* t, unsigned v) {
  if (t->depth < 1) return stack_underflow(t);
  StackItem& it = t->items[t->depth - 1];
  char16_t* text = t->strings.data() + it.str;
  char16_t* var = var_ptr(t, v);
  std::size_t len = item_len(t, it);
  std::size_t n = len < t->varLengths[v] ? len : t->varLengths[v];
  copy_chars(var, text, n);
  var[n] = 0;
  bool cut = n < len;
  // A cut number is not cached: 12345 stored in a variable of three characters leaves "123", which
  // no longer has the value in aux.
  if (it.kind == kItemNumber && !cut) keep_number(var_number(t, v), var, n, static_cast<std::int32_t>(it.aux));
  // The stack item is cut like the variable, so the result of the assignment is what was stored.
  // It is the top item, so strTop can drop to just behind its new end.
  if (it.str != 0 && cut) {
    text[n] = 0;
    it.kind = kItemString;
    it.len = static_cast<std::uint32_t>(n);
    t->strTop = it.str + static_cast<std::uint32_t>(n) + 1;
  }
}

// The post forms push the old value, the others the new one. If the cache entry still matches, its
// value saves parsing the variable.
[[gnu::always_inline]] inline void incdec(TaskContext* t, unsigned v, int delta, bool post) {
  char16_t* var = var_ptr(t, v);
  VarNumber& c = var_number(t, v);
  bool known = holds_number(c, var, t->varLengths[v]);
  std::int32_t old = known ? c.value : text_to_int(var);
  if (post) {
    // The push must come before the update, since c.text and the variable are both overwritten
    // below. If it fails, the variable keeps its old value.
    bool pushed = known ? push_short(t, c.text, c.len) : push_text(t, var);
    if (!pushed) return;
    if (known) mark_number(t, old);
  }
  std::int32_t value = wrap(std::int64_t(old) + delta);
  // Eleven characters for "-2147483648" and one for the terminator.
  char16_t buf[12];
  std::size_t len = static_cast<std::size_t>(int_to_text(value, buf));
  std::size_t n = len < t->varLengths[v] ? len : t->varLengths[v];
  copy_short(var, buf, n);
  var[n] = 0;
  // In a variable of one character, 9 + 1 is stored as "1". The number 10 is then neither cached
  // nor pushed: the stack gets the text that was stored, as after a plain assignment.
  if (n == len) keep_number(c, buf, n, value);
  if (post) return;
  if (n == len) push_number(t, value);
  else push_bytes(t, var, n);
}

void push_element(TaskContext* t, unsigned a) {
  if (t->depth < 1) return stack_underflow(t);
  std::int32_t i = item_int(t, t->items[t->depth - 1]);
  pop_items(t, 1);
  const ArrayDesc& d = t->program->arrayDescs[a];
  // Both bounds are inclusive. A bad index is logged and gives the empty text, so the instruction
  // still replaces the index by one value.
  if (i < d.low || i > d.high) {
    log_error("617 array index =%d out of bounds", i);
    push_bytes(t, u"", 0);
    return;
  }
  // Elements stand elemLen + 1 characters apart to leave room for a terminator. With low 1 and
  // elemLen 10, index 3 starts at character 22.
  push_text(t, t->arrays[a] + std::size_t(i - d.low) * (d.elemLen + 1u));
}

void store_element(TaskContext* t, unsigned a) {
  if (t->depth < 2) return stack_underflow(t);
  const char16_t* v = top_text(t, 0);
  std::int32_t i = item_int(t, t->items[t->depth - 2]);
  // v still points at the text this pop has freed. It stays readable only until the next push, so
  // store_cut must run before push_bytes.
  pop_items(t, 2);
  const ArrayDesc& d = t->program->arrayDescs[a];
  if (i < d.low || i > d.high) {
    log_error("617 array index=%d out of bounds", i);
    push_bytes(t, u"", 0);
    return;
  }
  char16_t* e = t->arrays[a] + std::size_t(i - d.low) * (d.elemLen + 1u);
  // The text is pushed back from the element, so the result shows any cut.
  std::size_t n = store_cut(e, v, d.elemLen);
  push_bytes(t, e, n);
}

void push_indirect(TaskContext* t, const char16_t* from) {
  // The number is reduced to 16 bits before the range test: -1 is tested as 65535.
  unsigned n = static_cast<std::uint16_t>(text_to_int(from));
  if (n >= t->varCount) {
    log_error("618 indirect variable=%d out of bounds", static_cast<int>(n));
    push_bytes(t, u"", 0);
    return;
  }
  push_text(t, t->vars[n]);
}

void assign_indirect(TaskContext* t, const char16_t* from) {
  unsigned n = static_cast<std::uint16_t>(text_to_int(from));
  if (n >= t->varCount) {
    log_error("618 indirect variable nr=%d out of bounds", static_cast<int>(n));
    // The value stays on the stack, just as after an assignment that worked.
    return;
  }
  assign(t, n);
}

// Pushes a return item with the address to go back to, then a link item with the caller's frame in
// the low 16 bits and the argument count above; frame then points at the link. With depth 5, two
// arguments and frame 0, they land at 5 and 6 and the link holds 0x20000. Both checks come first,
// so a failed call changes neither stack nor pc.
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
  // f < 1 is tested first because f - 1 would wrap. The rest checks that frame still points at a
  // link with its return item below, and that the arguments it counts fit under them.
  if (f < 1 || f >= t->depth || t->items[f].kind != kItemLink ||
      t->items[f - 1].kind != kItemReturn || (t->items[f].aux >> 16) > f - 1) {
    stack_underflow(t);
    return false;
  }
  const StackItem link = t->items[f];
  // Index of the first argument: with the link at 6 and two arguments it is 3, so depth returns to
  // where it was before they were pushed.
  std::uint32_t first = f - 1 - (link.aux >> 16);
  t->pc = t->items[f - 1].aux;
  t->depth = first;
  // With no arguments this is the return item itself, whose mark was set to the string top when
  // the call was made, so the same line serves both cases.
  t->strTop = t->items[first].mark;
  t->frame = link.aux & 0xFFFF;
  return true;
}

void builtin_call(TaskContext* t, unsigned nargs, unsigned number, bool plugin) {
  if (nargs > t->depth) return stack_underflow(t);
  g_call.number = static_cast<int>(number);
  // Arguments beyond kMaxBuiltinArgs are not passed on, but are popped with the others.
  g_call.argc = nargs < kMaxBuiltinArgs ? static_cast<int>(nargs) : kMaxBuiltinArgs;
  std::uint32_t first = t->depth - nargs;
  for (int i = 0; i < g_call.argc; ++i) {
    g_call.args[i] = item_text(t, t->items[first + i]);
    g_call.ints[i] = item_int(t, t->items[first + i]);
  }
  pop_items(t, nargs);
  // A plugin may push its own value. The result buffer is pushed only if the depth is unchanged,
  // so that the call does not leave two values.
  std::uint32_t depthAfterPop = t->depth;
  if (plugin) {
    g_plugin_call(number);
    if (t->state == TaskState::Exec && t->depth == depthAfterPop) task_push_str(t, bi_result());
    return;
  }
  bi_dispatch();
  // A builtin can stop the task or make it wait; no value is pushed then.
  if (t->state == TaskState::Exec) task_push_str(t, bi_result());
}

// Expects t->pc still at the opcode. Table entries are 16-bit offsets from the table's start, and
// 0 marks a key without a case, which takes the default entry, as does a key outside 0 to 15. At
// pc 100 the table is at 103; key 3 reads its bytes 6 and 7, and an offset of 40 there leads to
// 143.
void iswitch(TaskContext* t, const std::uint8_t* code) {
  std::uint32_t tableAt = t->pc + 3;
  std::int32_t k = text_to_int(t->vars[ReadU16(code + t->pc + 1)]);
  const std::uint8_t* table = code + tableAt;
  std::uint16_t d = (k >= 0 && k < 16) ? ReadU16(table + 2 * k) : 0;
  if (d == 0) d = ReadU16(table + 2 * kx::kSwitchDefault);
  t->pc = tableAt + d;
}

void jump_indirect(TaskContext* t, const std::uint8_t* code) {
  if (t->depth < 1) return stack_underflow(t);
  std::uint32_t table = ReadU32(code + t->pc + 1);
  std::int32_t k = item_int(t, t->items[t->depth - 1]);
  // The 16-bit count stands one byte into the table, followed by absolute 32-bit targets, so key 2
  // is read at table + 11.
  std::int16_t count = ReadI16(code + table + 1);
  if (k < 0 || k >= count) {
    log_error("999 indirect jump : invalid label");
    // An invalid key goes on with the next instruction, behind the opcode and the 4-byte table
    // address.
    t->pc += 5;
    return;
  }
  t->pc = ReadU32(code + table + 3 + 4 * k);
  task_restore_base(t);
}

void end_call(TaskContext* t, bool withValue) {
  // Frame 0 means no call is active, because call leaves frame at 1 or more. A return at this
  // level ends the task.
  if (t->frame == 0) return StopTask(t, u"");
  if (withValue && t->depth < 1) return stack_underflow(t);
  // v may point at text that do_return frees but does not overwrite. push_bytes then copies it to
  // a lower place in the same buffer, where source and destination can overlap. Without a value
  // the caller gets the empty text, so a completed return leaves one value either way.
  const char16_t* v = withValue ? top_text(t, 0) : u"";
  std::size_t n = withValue ? item_len(t, t->items[t->depth - 1]) : 0;
  if (do_return(t)) push_bytes(t, v, n);
}

void restart(TaskContext* t) {
  task_cleanup(t, true, false);
  task_reset(t);
}

[[gnu::always_inline]] inline void step(TaskContext* t) {
  const std::uint8_t* code = t->code;
  std::uint32_t pc = t->pc;
  t->instrStart = pc;
  unsigned op = code[pc];
  const std::uint8_t* p = code + pc + 1;
  // Many cases move pc before the work, so that the work can replace it. iswitch and jump_indirect
  // find their operands through t->pc and must get it unmoved; object_call counts from instrStart.
  switch (op) {
    case 1: push_literal(t, p, pc); return;
    case 2: t->pc = pc + 2; push_var(t, p[0]); return;
    case 53: t->pc = pc + 3; push_var(t, ReadU16(p)); return;
    case 3: {
      t->pc = pc + 2;
      push_text(t, task_arg(t, p[0]));
      return;
    }
    case 7: call(t, p[0], ReadU32(p + 1), pc + 6); return;
    // The offset counts from its own place at pc + 2, whereas opcode 7 carries an absolute target.
    // The jumps 23, 24 and 27 to 29 count theirs from pc + 1.
    case 30: call(t, p[0], static_cast<std::uint32_t>(pc + 2 + ReadI16(p + 1)), pc + 4); return;
    case 9: case 10: case 11: case 12: case 80:
    case 15: case 16: case 17: case 18: case 19: case 20:
      t->pc = pc + 1;
      arith(t, op);
      return;
    case 13: {
      t->pc = pc + 1;
      if (t->depth < 1) return stack_underflow(t);
      std::int32_t v = item_int(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      push_number(t, wrap(-std::int64_t(v)));
      return;
    }
    case 14: t->pc = pc + 1; concat(t); return;
    case 21: t->pc = pc + 1; str_compare(t, true); return;
    case 22: t->pc = pc + 1; str_compare(t, false); return;
    case 23: case 24: {
      if (t->depth < 1) return stack_underflow(t);
      bool v = item_truth(t, t->items[t->depth - 1]);
      // 24 jumps on true and 23 on false, both leaving the value on the stack as the result of a
      // short-circuit "or" or "and". Without the jump the value is dropped and the next operand is
      // evaluated.
      if (v == (op == 24)) {
        t->pc = static_cast<std::uint32_t>(pc + 1 + ReadI16(p));
      } else {
        t->pc = pc + 3;
        pop_items(t, 1);
      }
      return;
    }
    case 25: {
      t->pc = pc + 1;
      if (t->depth < 1) return stack_underflow(t);
      bool v = item_truth(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      push_truth(t, !v);
      return;
    }
    case 26: t->pc = pc + 2; assign(t, p[0]); return;
    case 54: t->pc = pc + 3; assign(t, ReadU16(p)); return;
    case 27: t->pc = static_cast<std::uint32_t>(pc + 1 + ReadI16(p)); return;
    case 28: case 29: {
      if (t->depth < 1) return stack_underflow(t);
      bool v = item_truth(t, t->items[t->depth - 1]);
      pop_items(t, 1);
      // Unlike 23 and 24, the value is gone whether the jump is taken or not.
      t->pc = (v == (op == 28)) ? static_cast<std::uint32_t>(pc + 1 + ReadI16(p)) : pc + 3;
      return;
    }
    case 31: t->pc = pc + 3; builtin_call(t, p[0], p[1], false); return;
    case 66: t->pc = pc + 4; builtin_call(t, p[0], ReadU16(p + 1), false); return;
    case 52: t->pc = pc + 3; builtin_call(t, p[0], p[1], true); return;
    case 79: t->pc = pc + 4; builtin_call(t, p[0], ReadU16(p + 1), true); return;
    case 32: case 37: t->pc = pc + 1; end_call(t, false); return;
    case 33: t->pc = pc + 1; end_call(t, true); return;
    case 34: t->pc = pc + 1; pop_items(t, 1); return;
    case 35: t->pc = pc + 1; StopTask(t, u""); return;
    case 38: {
      if (t->depth < 2) return stack_underflow(t);
      // On a match both texts go and the code behind runs. Otherwise only the top one goes, so the
      // value below is still there for the comparison at the jump target.
      if (top_texts_equal(t)) {
        t->pc = pc + 3;
        pop_items(t, 2);
      } else {
        t->pc = static_cast<std::uint32_t>(pc + 1 + ReadI16(p));
        pop_items(t, 1);
      }
      return;
    }
    case 39: t->pc = pc + 2; incdec(t, p[0], 1, false); return;
    case 40: t->pc = pc + 2; incdec(t, p[0], 1, true); return;
    case 41: t->pc = pc + 2; incdec(t, p[0], -1, false); return;
    case 42: t->pc = pc + 2; incdec(t, p[0], -1, true); return;
    case 55: t->pc = pc + 3; incdec(t, ReadU16(p), 1, false); return;
    case 56: t->pc = pc + 3; incdec(t, ReadU16(p), 1, true); return;
    case 57: t->pc = pc + 3; incdec(t, ReadU16(p), -1, false); return;
    case 58: t->pc = pc + 3; incdec(t, ReadU16(p), -1, true); return;
    case 44: t->pc = pc + 2; push_element(t, p[0]); return;
    case 45: t->pc = pc + 2; store_element(t, p[0]); return;
    case 46:
      task_restore_signal(t);
      t->flags = 0;
      t->deferDepth = 0;
      return;
    case 47: restart(t); return;
    case 48: t->pc = pc + 3 + 2 * static_cast<std::uint32_t>(code_text_len(p)); return;
    case 49: t->pc = pc + 5; return;
    // Four operand bytes precede the text, hence 7 rather than the 3 of opcode 48; both
    // instructions only step over their data.
    case 50: t->pc = pc + 7 + 2 * static_cast<std::uint32_t>(code_text_len(p + 4)); return;
    case 59: t->pc = pc + 2; assign_indirect(t, t->vars[p[0]]); return;
    case 60: t->pc = pc + 3; assign_indirect(t, t->vars[ReadU16(p)]); return;
    case 61: t->pc = pc + 2; push_indirect(t, t->vars[p[0]]); return;
    case 62: t->pc = pc + 3; push_indirect(t, t->vars[ReadU16(p)]); return;
    case 63: t->pc = pc + 2; push_indirect(t, task_arg(t, p[0])); return;
    case 64: t->pc = pc + 2; assign_indirect(t, task_arg(t, p[0])); return;
    case 65:
      // Jumping out of a signal handler ends handler mode, so its flags are cleared before the
      // jump.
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
    case 76: t->pc = ReadU32(p); return;
    case 77: t->pc = pc + 1; object_do_event(t); return;
    case 78: t->pc = pc + 1; object_wait_event(t); return;
    default:
      StopTask(t, u"?");
      t->pc = pc + 1;
      return;
  }
}

}  // namespace

const char* opcode_name(unsigned code) { return kx::OpcodeName(code).data(); }

void run_instruction(TaskContext* t) { run_lone_task(t, 1); }

namespace {

// Instructions that touch only their own task's values, stack and counter
// (their failures stop the task): after them no other task can have become
// runnable, so the lone task goes on without looking at the run list.
constexpr std::array<bool, 256> kOwnTaskOnly = [] {
  // Opcodes not listed stay false and cost only a look at the run list. Builtins, plugin calls and
  // object instructions must stay out, since they can run code beyond this task's own stack. List
  // a new opcode only if it cannot make another task runnable.
  std::array<bool, 256> own{};
  for (unsigned op : {1, 2, 3, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                      30, 32, 33, 34, 37, 38, 39, 40, 41, 42, 44, 45, 48, 49, 50, 53, 54, 55, 56, 57, 58, 59, 60,
                      61, 62, 63, 64, 65, 67, 74, 76, 80})
    own[op] = true;
  return own;
}();

}  // namespace

std::uint32_t run_lone_task(TaskContext* t, std::uint32_t n) {
  std::uint32_t done = 0;
  for (;;) {
    // Read before the step, which moves pc.
    bool own = kOwnTaskOnly[t->code[t->pc]];
    step(t);
    // The first instruction runs even when n is 0. The state test covers listed opcodes too, since
    // a return at frame 0 or a stack error can stop the task.
    if (++done >= n || t->state != TaskState::Exec) break;
    // Goes on only while this task is the sole entry of the run list; otherwise the caller gets
    // control back with the count done so far.
    if (!own && (t->list != &g_run_list || g_run_list.head != t || t->next)) break;
  }
  return done;
}
