// The reads, stores and copies of values that expression steps' micro-code
// (expr_ops.h) makes, for the interpreter's hot path.
#pragma once
#include <cstdint>

#include "expr_ops.h"
#include "stack_ops.h"

namespace quick {

// An argument's integer reading or truth, where its push would take at most
// a number's room (as the step's room check counted it); false otherwise.
[[gnu::always_inline]] inline bool arg_value(TaskContext* t, unsigned k, bool truth, std::int32_t& out) {
  StackItem* it = arg_item(t, k);
  if (!it) {
    out = 0;
    return true;
  }
  if (it->len > 11) return false;
  out = truth ? item_truth(t, *it) : item_int(t, *it);
  return true;
}

[[gnu::always_inline]] inline std::int32_t var_truth(TaskContext* t, unsigned v) {
  const VarNumber& c = t->varNumbers[v];
  return c.known >= VarKnown::Reading ? c.value != 0 : str_nonzero(t->vars[v]);
}

[[gnu::always_inline]] inline std::int32_t slot_truth(const Slot& s) {
  return slot_has_number(s) ? s.number->value != 0 : str_nonzero(s.text);
}

// Stores a truth value ("1" or the empty text) in a slot; true when the
// slot's room cut it.
[[gnu::always_inline]] inline bool store_truth(const Slot& s, bool v) {
  if (v && s.cap == 0) {
    s.text[0] = 0;
    *s.number = VarNumber{0, VarKnown::Sized};
    return true;
  }
  s.text[0] = v ? u'1' : 0;
  s.text[v] = 0;
  *s.number = VarNumber{v, VarKnown::Reading};
  return false;
}

// A text of n characters (whose integer reading is 'number' when 'reads')
// stored in a slot cut to its room; true when the room cut it.
[[gnu::always_inline]] inline bool store_text(const Slot& d, const char16_t* text, std::size_t n, bool reads,
                                             std::int32_t number) {
  std::size_t m = n < d.cap ? n : d.cap;
  copy_chars(d.text, text, m);
  d.text[m] = 0;
  *d.number = reads && m == n ? VarNumber{number, VarKnown::Reading} : VarNumber{static_cast<std::int32_t>(m), VarKnown::Sized};
  return m < n;
}

// Stores a number whose writing takes n characters, kept unwritten.
[[gnu::always_inline]] inline bool store_number_n(const Slot& d, std::int32_t v, std::uint32_t n) {
  if (n <= d.cap) {
    *d.number = VarNumber{v, VarKnown::Unwritten, static_cast<std::uint8_t>(n)};
    return false;
  }
  store_cut_int(d, v);
  return true;
}

// The value of slot s copied into slot d, as its push and an assignment
// would; true when d's room cut it.
[[gnu::always_inline]] inline bool copy_slot(const Slot& s, const Slot& d) {
  const VarNumber c = *s.number;
  if (c.known >= VarKnown::Written) return store_number_n(d, c.value, number_len(c));
  std::size_t n = c.known == VarKnown::Sized ? static_cast<std::size_t>(c.value) : text_len(s.text);
  return store_text(d, s.text, n, c.known == VarKnown::Reading, c.value);
}

// The value of a stack item copied into slot d likewise.
[[gnu::always_inline]] inline bool copy_item(TaskContext* t, StackItem& it, const Slot& d) {
  if (item_is_value(it)) return store_number_n(d, static_cast<std::int32_t>(it.aux), it.len);
  const char16_t* text = item_text(t, it);
  return store_text(d, text, item_len(t, it), item_has_number(it), static_cast<std::int32_t>(it.aux));
}

}  // namespace quick
