// A builtin's arguments as the call globals hold them (BuiltinArg), made
// from where the values lie: stack items, variables and elements; and the
// builtin's result pushed as the call pushes it.
#pragma once
#include <cstdint>

#include "engine/builtins.h"
#include "stack_ops.h"

// The argument an item gives: a number as a number, a text where it lies;
// an item's length not counted yet stays so.
static_assert(kArgLenUncounted == kLenUnknown);
[[gnu::always_inline]] inline void item_arg(TaskContext* t, const StackItem& it, BuiltinArg& a) {
  switch (it.kind) {
    // The call runner leaves a number's length 0 until it hands its stack over.
    case kItemValue:
      a = BuiltinArg{nullptr, static_cast<std::int32_t>(it.aux), it.len ? it.len : kArgLenUncounted, ArgKind::Value};
      return;
    case kItemValueWritten:
      a = BuiltinArg{t->strings.data() + it.str, static_cast<std::int32_t>(it.aux), it.len, ArgKind::Value};
      return;
    case kItemNumber:
      a = BuiltinArg{t->strings.data() + it.str, static_cast<std::int32_t>(it.aux), it.len, ArgKind::Reading};
      return;
    case kItemBorrowed: a = BuiltinArg{t->varBlock.data() + it.aux, 0, it.len, ArgKind::Text}; return;
    default: a = BuiltinArg{t->strings.data() + it.str, 0, it.len, ArgKind::Text}; return;
  }
}

// The argument a variable or an element gives, read where it lies.
[[gnu::always_inline]] inline void slot_arg(const Slot& s, BuiltinArg& a) {
  const VarNumber& c = *s.number;
  switch (c.known) {
    // A number's writing is counted only when asked for (its 0: not counted yet).
    case VarKnown::Unwritten: a = BuiltinArg{nullptr, c.value, c.len ? c.len : kArgLenUncounted, ArgKind::Value}; return;
    case VarKnown::Written: a = BuiltinArg{s.text, c.value, c.len ? c.len : kArgLenUncounted, ArgKind::Value}; return;
    case VarKnown::Reading: a = BuiltinArg{s.text, c.value, kArgLenUncounted, ArgKind::Reading}; return;
    case VarKnown::Sized: a = BuiltinArg{s.text, 0, static_cast<std::uint32_t>(c.value), ArgKind::Text}; return;
    default: a = BuiltinArg{s.text, 0, kArgLenUncounted, ArgKind::Text}; return;
  }
}

// A number as an argument; a truth value ("1" or the empty text) and a
// quotient by 0 (the empty text) as their pushes give them.
[[gnu::always_inline]] inline void number_arg(std::int32_t v, BuiltinArg& a) {
  a = BuiltinArg{nullptr, v, kArgLenUncounted, ArgKind::Value};
}
[[gnu::always_inline]] inline void truth_arg(bool v, BuiltinArg& a) {
  a = BuiltinArg{v ? u"1" : u"", v, v, ArgKind::Reading};
}
[[gnu::always_inline]] inline void quotient_arg(std::int32_t v, bool zero, BuiltinArg& a) {
  if (zero) a = BuiltinArg{u"", 0, 0, ArgKind::Text};
  else number_arg(v, a);
}

// The result of the builtin run last as an argument of another: a number,
// or its text where it lies in the result buffer.
[[gnu::always_inline]] inline void result_arg(BuiltinArg& a) {
  if (g_result.kind == ResultKind::Number) return number_arg(g_result.number, a);
  if (g_result.kind == ResultKind::Text) a = BuiltinArg{g_result.text, 0, g_result.len, ArgKind::Text};
  else a = BuiltinArg{u"", 0, 0, ArgKind::Text};
}

// The result's integer reading, or its truth.
[[gnu::always_inline]] inline std::int32_t result_int() {
  if (g_result.kind == ResultKind::Number) return g_result.number;
  return g_result.kind == ResultKind::Empty ? 0 : text_to_int(bi_result());
}
[[gnu::always_inline]] inline std::int32_t result_truth() {
  if (g_result.kind == ResultKind::Number) return g_result.number != 0;
  return g_result.kind == ResultKind::Empty ? 0 : str_nonzero(bi_result());
}

// Whether the result's push fits above 'items' - 1 items and 'chars'
// characters from the top. A number or the empty text fits where the room
// of a number was counted, as each step's room counts it: only a text's
// length is checked.
[[gnu::always_inline]] inline bool result_fits(TaskContext* t, std::uint32_t items, std::size_t chars) {
  return g_result.kind != ResultKind::Text || room_for(t, items, chars + g_result.len + 1);
}

// Pushes the result: a number as a value item, whose text is written only
// when read.
[[gnu::always_inline]] inline bool push_result(TaskContext* t) {
  if (g_result.kind == ResultKind::Number) return push_value(t, g_result.number);
  if (g_result.kind == ResultKind::Text) return push_bytes(t, g_result.text, g_result.len);
  return push_bytes(t, u"", 0);
}

// Whether texts a and b (of arguments) are equal.
bool args_equal(BuiltinArg& a, BuiltinArg& b);
