// Inline value-stack primitives of the interpreter's hot path.
#pragma once
#include <cstdint>
#include <cstring>

#include "engine/task.h"
#include "engine/text.h"

void stack_overflow(TaskContext* t);
void string_overflow(TaskContext* t);
void stack_underflow(TaskContext* t);

// Copies n characters, n at most 16, without a library call. Both halves
// are loaded before either is stored, so overlap is harmless.
[[gnu::always_inline]] inline void copy_short(void* dst, const void* src, std::size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  auto* s = static_cast<const unsigned char*>(src);
  std::size_t bytes = n * 2;
  if (bytes >= 16) {
    unsigned char a[16], b[16];
    std::memcpy(a, s, 16);
    std::memcpy(b, s + bytes - 16, 16);
    std::memcpy(d, a, 16);
    std::memcpy(d + bytes - 16, b, 16);
  } else if (bytes >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + bytes - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + bytes - 8, &b, 8);
  } else if (bytes >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + bytes - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + bytes - 4, &b, 4);
  } else if (bytes) {
    std::memcpy(d, s, 2);
  }
}

// Whether n characters (n at most 16) at a and b are equal; both must be
// readable for n characters.
[[gnu::always_inline]] inline bool equal_short(const void* a, const void* b, std::size_t n) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  std::size_t bytes = n * 2;
  if (bytes >= 8) {
    std::uint64_t x0, x1, y0, y1;
    std::size_t mid = bytes >= 16 ? 8 : bytes - 8;
    std::memcpy(&x0, x, 8);
    std::memcpy(&y0, y, 8);
    if (bytes > 16) {
      std::memcpy(&x1, x + 8, 8);
      std::memcpy(&y1, y + 8, 8);
      if ((x0 ^ y0) | (x1 ^ y1)) return false;
      std::memcpy(&x0, x + bytes - 16, 8);
      std::memcpy(&y0, y + bytes - 16, 8);
      mid = bytes - 8;
    }
    std::memcpy(&x1, x + mid, 8);
    std::memcpy(&y1, y + mid, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (bytes >= 4) {
    std::uint32_t x0, x1, y0, y1;
    std::memcpy(&x0, x, 4);
    std::memcpy(&y0, y, 4);
    std::memcpy(&x1, x + bytes - 4, 4);
    std::memcpy(&y1, y + bytes - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  return std::memcmp(x, y, bytes) == 0;
}

// Whether n characters at a and b are equal; short texts (most values)
// without a library call.
[[gnu::always_inline]] inline bool chars_equal(const void* a, const void* b, std::size_t n) {
  return n <= 16 ? equal_short(a, b, n) : std::memcmp(a, b, n * 2) == 0;
}

// Copies n characters; short texts (most values) without a library call.
[[gnu::always_inline]] inline void copy_chars(void* dst, const void* src, std::size_t n) {
  if (n > 16) std::memmove(dst, src, n * 2);
  else copy_short(dst, src, n);
}

// Whether there is room for 'items' more items and 'chars' more characters.
[[gnu::always_inline]] inline bool room_for(const TaskContext* t, std::uint32_t items, std::size_t chars) {
  return t->depth + items <= t->stackCapacity && t->strTop + chars <= t->stringCapacity + 1;
}

// Makes a text item of n characters at the top; its characters and their
// terminator are the caller's to write (after reading a source that may lie
// just above the top). Null when there is no room (the task is stopped).
[[gnu::always_inline]] inline char16_t* push_room(TaskContext* t, std::size_t n) {
  if (t->depth >= t->stackCapacity) {
    stack_overflow(t);
    return nullptr;
  }
  std::uint32_t at = t->strTop;
  if (at + n + 1 > t->stringCapacity + 1) {
    string_overflow(t);
    return nullptr;
  }
  t->items[t->depth++] = StackItem{at, at, 0, kItemString, static_cast<std::uint32_t>(n)};
  t->strTop = at + static_cast<std::uint32_t>(n) + 1;
  return t->strings.data() + at;
}

// push_room where the room was checked before: it fits.
[[gnu::always_inline]] inline char16_t* place_room(TaskContext* t, std::size_t n) {
  const std::uint32_t at = t->strTop;
  t->items[t->depth++] = StackItem{at, at, 0, kItemString, static_cast<std::uint32_t>(n)};
  t->strTop = at + static_cast<std::uint32_t>(n) + 1;
  return t->strings.data() + at;
}

// Pushes n characters from 'src' (any alignment; may lie in the string area).
[[gnu::always_inline]] inline bool push_bytes(TaskContext* t, const void* src, std::size_t n) {
  char16_t* dst = push_room(t, n);
  if (!dst) return false;
  copy_chars(dst, src, n);
  dst[n] = 0;
  return true;
}

// Pushes a terminated text. The source may lie in the string area above the
// top (a popped value): memmove copes with the overlap.
[[gnu::always_inline]] inline bool push_text(TaskContext* t, const char16_t* s) { return push_bytes(t, s, text_len(s)); }

// Characters of v's decimal writing.
[[gnu::always_inline]] inline std::uint32_t value_len(std::int32_t v) {
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  return static_cast<std::uint32_t>(decimal_digits(u)) + (v < 0);
}

// Places a value item of n characters at the top, its room already checked.
[[gnu::always_inline]] inline void place_value(TaskContext* t, std::int32_t v, std::uint32_t n) {
  std::uint32_t at = t->strTop;
  t->items[t->depth++] = StackItem{at, at, static_cast<std::uint32_t>(v), kItemValue, n};
  t->strTop = at + n + 1;
}

// Pushes an integer of n characters as a value item: its room is kept, its
// text written when read.
[[gnu::always_inline]] inline bool push_value_n(TaskContext* t, std::int32_t v, std::uint32_t n) {
  if (t->depth >= t->stackCapacity) {
    stack_overflow(t);
    return false;
  }
  std::uint32_t at = t->strTop;
  if (at + n + 1 > t->stringCapacity + 1) {
    string_overflow(t);
    return false;
  }
  t->items[t->depth++] = StackItem{at, at, static_cast<std::uint32_t>(v), kItemValue, n};
  t->strTop = at + n + 1;
  return true;
}

[[gnu::always_inline]] inline bool push_value(TaskContext* t, std::int32_t v) {
  return push_value_n(t, v, value_len(v));
}
// Truth values: "1" or the empty text.
[[gnu::always_inline]] inline bool push_truth(TaskContext* t, bool v) {
  if (t->depth >= t->stackCapacity) {
    stack_overflow(t);
    return false;
  }
  std::uint32_t at = t->strTop;
  if (at + 1 + v > t->stringCapacity + 1) {
    string_overflow(t);
    return false;
  }
  char16_t* dst = t->strings.data() + at;
  dst[0] = v ? u'1' : 0;
  dst[v] = 0;
  t->items[t->depth++] = StackItem{at, at, v, kItemNumber, v};
  t->strTop = at + 1 + v;
  return true;
}

// A literal text in the code (UTF-16LE, ended by 0): its length, and the
// number its push marks it with when it is at most nine plain digits.
struct LiteralScan {
  std::size_t len = 0;
  std::uint32_t value = 0;
  bool digits = true;
};
[[gnu::always_inline]] inline LiteralScan scan_literal(const std::uint8_t* p) {
  LiteralScan s;
  for (;; ++s.len) {
    const unsigned c = p[2 * s.len] | (p[2 * s.len + 1] << 8);
    if (!c) return s;
    const unsigned d = c - u'0';
    if (d < 10 && s.len < 9) s.value = s.value * 10 + d;
    else s.digits = false;
  }
}

// Marks the item just pushed as a number; v must be its text's integer reading.
[[gnu::always_inline]] inline void mark_number(TaskContext* t, std::int32_t v) {
  StackItem& it = t->items[t->depth - 1];
  it.aux = static_cast<std::uint32_t>(v);
  it.kind = kItemNumber;
}

[[gnu::always_inline]] inline bool item_has_number(const StackItem& it) {
  return it.kind >= kItemNumber;
}

// Whether the item's text is the decimal writing of its number.
[[gnu::always_inline]] inline bool item_is_value(const StackItem& it) {
  return it.kind == kItemValue || it.kind == kItemValueWritten;
}

[[gnu::always_inline]] inline std::size_t item_len(TaskContext* t, StackItem& it) {
  if (it.len != kLenUnknown) return it.len;
  return text_len(item_text(t, it));
}

[[gnu::always_inline]] inline std::int32_t item_int(TaskContext* t, StackItem& it) {
  return item_has_number(it) ? static_cast<std::int32_t>(it.aux) : text_to_int(item_text(t, it));
}

[[gnu::always_inline]] inline bool item_truth(TaskContext* t, StackItem& it) {
  return item_has_number(it) ? it.aux != 0 : str_nonzero(item_text(t, it));
}

// A variable or an array element: its text, with room for 'cap'
// characters, and what the interpreter knows of its number.
struct Slot {
  char16_t* text;
  VarNumber* number;
  std::size_t cap;
};

[[gnu::always_inline]] inline Slot var_slot(TaskContext* t, unsigned v) {
  return Slot{t->vars[v], &t->varNumbers[v], t->varLengths[v]};
}

// Element i of array a; false when i is out of its bounds.
[[gnu::always_inline]] inline bool element_slot(TaskContext* t, unsigned a, std::int32_t i, Slot& out) {
  const ArrayView& d = t->arrays[a];
  if (i < d.low || i > d.high) return false;
  std::size_t k = static_cast<std::size_t>(i - d.low);
  out = Slot{d.text + k * (d.elemLen + 1u), d.numbers + k, d.elemLen};
  return true;
}

[[gnu::always_inline]] inline bool slot_has_number(const Slot& s) { return s.number->known >= VarKnown::Reading; }
[[gnu::always_inline]] inline bool slot_is_value(const Slot& s) { return s.number->known >= VarKnown::Written; }

// A slot's integer reading.
[[gnu::always_inline]] inline std::int32_t slot_int(const Slot& s) {
  return slot_has_number(s) ? s.number->value : text_to_int(s.text);
}

// The length of a number's decimal writing as a slot keeps it: 0 until it
// is needed.
[[gnu::always_inline]] inline std::uint32_t number_len(const VarNumber& c) {
  return c.len ? c.len : value_len(c.value);
}

// The length of a slot's text (of its decimal writing when that is not written yet).
[[gnu::always_inline]] inline std::size_t slot_len(const Slot& s) {
  if (slot_is_value(s)) return number_len(*s.number);
  if (s.number->known == VarKnown::Sized) return static_cast<std::size_t>(s.number->value);
  return text_len(s.text);
}

// Room in characters a slot's push takes at most.
[[gnu::always_inline]] inline std::size_t slot_room(const Slot& s) { return (s.cap > 11 ? s.cap : 11) + 1; }

// A slot's text, written first when it is a number kept unwritten.
inline char16_t* slot_text(const Slot& s) {
  if (s.number->known == VarKnown::Unwritten) {
    int_to_text(s.number->value, s.text);
    s.number->known = VarKnown::Written;
  }
  return s.text;
}

// Pushes a slot's value; its number, when known, goes with it.
[[gnu::always_inline]] inline bool push_slot(TaskContext* t, const Slot& s) {
  const VarNumber& c = *s.number;
  if (slot_is_value(s)) return push_value_n(t, c.value, number_len(c));
  if (c.known == VarKnown::Sized) return push_bytes(t, s.text, static_cast<std::size_t>(c.value));
  if (!push_text(t, s.text)) return false;
  if (c.known == VarKnown::Reading) mark_number(t, c.value);
  return true;
}

// push_slot where the room for the slot's push was checked before.
[[gnu::always_inline]] inline void place_slot(TaskContext* t, const Slot& s) {
  const VarNumber& c = *s.number;
  if (slot_is_value(s)) return place_value(t, c.value, number_len(c));
  const std::size_t n = c.known == VarKnown::Sized ? static_cast<std::size_t>(c.value) : text_len(s.text);
  char16_t* dst = place_room(t, n);
  copy_chars(dst, s.text, n);
  dst[n] = 0;
  if (c.known == VarKnown::Reading) mark_number(t, c.value);
}

// n cut to 32 bits, as the engine's numbers wrap.
[[gnu::always_inline]] inline std::int32_t wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The characters a number's push takes at most: its longest writing and its end.
constexpr std::uint32_t kMaxValueRoom = 12;

// Whether n's decimal writing takes at most 'cap' (at most 10) characters.
// The numbers whose writing takes at most cap characters lie from
// kFitLow[cap] to kFitHigh[cap]: a minus sign takes a digit's place, 0 takes
// one (none fits in 0). The tables are the header's own in each source, so a
// store reads them without going through the library's symbol table.
static constexpr std::int32_t kFitLow[] = {1, 0, -9, -99, -999, -9999, -99999, -999999, -9999999, -99999999,
                                           -999999999};
static constexpr std::int32_t kFitHigh[] = {0, 9, 99, 999, 9999, 99999, 999999, 9999999, 99999999, 999999999,
                                            INT32_MAX};
[[gnu::always_inline]] inline bool writing_fits(std::int32_t n, std::size_t cap) {
  return n >= kFitLow[cap] && n <= kFitHigh[cap];
}

// Whether a room of 'cap' characters holds n's writing whole (11 hold any).
[[gnu::always_inline]] inline bool room_holds(std::int32_t n, std::size_t cap) {
  return cap >= 11 || writing_fits(n, cap);
}

// Stores n in a slot; false when the slot's room cut it (its text then
// holds the cut writing).
[[gnu::noinline, gnu::cold]] inline void store_cut_int(const Slot& s, std::int32_t n) {
  char16_t buf[12];
  int_to_text(n, buf);
  copy_short(s.text, buf, s.cap);
  s.text[s.cap] = 0;
  *s.number = VarNumber{static_cast<std::int32_t>(s.cap), VarKnown::Sized};
}

[[gnu::always_inline]] inline bool store_int(const Slot& s, std::int32_t n) {
  // The writing's length is found when needed.
  if (room_holds(n, s.cap)) [[likely]] {
    *s.number = VarNumber{n, VarKnown::Unwritten, 0};
    return true;
  }
  store_cut_int(s, n);
  return false;
}

// Stores the empty text in a slot.
[[gnu::always_inline]] inline void store_empty(const Slot& s) {
  s.text[0] = 0;
  *s.number = VarNumber{0, VarKnown::Sized};
}

// Stores a quotient or remainder: the empty text when its divisor was 0.
[[gnu::always_inline]] inline bool store_quotient(const Slot& s, std::int32_t v, bool zero) {
  if (!zero) return !store_int(s, v);
  store_empty(s);
  return false;
}

// store_int for variable v, reading only what the store needs.
[[gnu::always_inline]] inline void store_var_int(TaskContext* t, unsigned v, std::int32_t n) {
  std::size_t cap = t->varLengths[v];
  if (room_holds(n, cap)) [[likely]] t->varNumbers[v] = VarNumber{n, VarKnown::Unwritten, 0};
  else store_cut_int(var_slot(t, v), n);
}

// store_var_int giving the variable's integer reading after the store.
[[gnu::always_inline]] inline std::int32_t store_var_int_read(TaskContext* t, unsigned v, std::int32_t n) {
  std::size_t cap = t->varLengths[v];
  if (room_holds(n, cap)) [[likely]] {
    t->varNumbers[v] = VarNumber{n, VarKnown::Unwritten, 0};
    return n;
  }
  store_cut_int(var_slot(t, v), n);
  return text_to_int(t->vars[v]);
}

// A variable's integer reading.
[[gnu::always_inline]] inline std::int32_t var_int(TaskContext* t, unsigned v) {
  const VarNumber& c = t->varNumbers[v];
  return c.known >= VarKnown::Reading ? c.value : text_to_int(t->vars[v]);
}

// Argument k of the current call, or null when the call has no such argument.
[[gnu::always_inline]] inline StackItem* arg_item(TaskContext* t, unsigned k) {
  return t->frame < k + 2 ? nullptr : &t->items[t->frame - k - 2];
}

[[gnu::always_inline]] inline bool pop_items(TaskContext* t, std::uint32_t n) {
  if (n > t->depth) {
    stack_underflow(t);
    return false;
  }
  if (n == 0) return true;
  t->depth -= n;
  t->strTop = t->items[t->depth].mark;
  return true;
}

// Pushes variable v's text borrowed (see kItemBorrowed): its room is taken
// as a copy's, but nothing is copied. A number goes as push_var gives it.
// 'checked' where the room for the push was checked before.
template <bool checked = false>
[[gnu::always_inline]] inline void push_borrowed(TaskContext* t, unsigned v) {
  Slot s = var_slot(t, v);
  if (slot_has_number(s)) {
    if (checked) place_slot(t, s);
    else push_slot(t, s);
    return;
  }
  std::uint32_t n = static_cast<std::uint32_t>(slot_len(s));
  if (s.number->known == VarKnown::Text) *s.number = VarNumber{static_cast<std::int32_t>(n), VarKnown::Sized};
  if (checked) place_room(t, n);
  else if (!push_room(t, n)) return;
  StackItem& it = t->items[t->depth - 1];
  it.kind = kItemBorrowed;
  it.aux = static_cast<std::uint32_t>(s.text - t->varBlock.data());
}

// Stores the top item in a slot, cut to its room; the item becomes the
// stored value. True when the room cut it.
[[gnu::always_inline]] inline bool assign_slot(TaskContext* t, const Slot& s) {
  StackItem& it = t->items[t->depth - 1];
  if (it.kind == kItemBorrowed) task_keep_items(t, t->depth - 1, t->depth);
  if (item_is_value(it) && it.len <= s.cap) {
    *s.number = VarNumber{static_cast<std::int32_t>(it.aux), VarKnown::Unwritten, static_cast<std::uint8_t>(it.len)};
    return false;
  }
  item_text(t, it);
  char16_t* text = t->strings.data() + it.str;
  std::size_t len = item_len(t, it);
  std::size_t n = len < s.cap ? len : s.cap;
  copy_chars(s.text, text, n);
  s.text[n] = 0;
  bool cut = n < len;
  bool reads = item_has_number(it) && !cut;
  *s.number = reads ? VarNumber{static_cast<std::int32_t>(it.aux), VarKnown::Reading}
                    : VarNumber{static_cast<std::int32_t>(n), VarKnown::Sized};
  if (it.str != 0 && cut) {
    text[n] = 0;
    it.kind = kItemString;
    it.len = static_cast<std::uint32_t>(n);
    t->strTop = it.str + static_cast<std::uint32_t>(n) + 1;
  }
  return cut;
}

// Pushes a copy of an item (of an argument: the empty text when null); its
// number, when known, goes with it.
[[gnu::always_inline]] inline bool push_copy(TaskContext* t, StackItem* it) {
  if (!it) return push_bytes(t, u"", 0);
  if (item_is_value(*it)) return push_value_n(t, static_cast<std::int32_t>(it->aux), it->len);
  bool number = item_has_number(*it);
  std::int32_t value = static_cast<std::int32_t>(it->aux);
  if (!push_bytes(t, item_text(t, *it), item_len(t, *it))) return false;
  if (number) mark_number(t, value);
  return true;
}
