// Inline value-stack primitives of the interpreter's hot path.
#pragma once
#include <cstring>

#include "engine/task.h"

void stack_overflow(TaskContext* t);
void string_overflow(TaskContext* t);
void stack_underflow(TaskContext* t);

// Pushes n characters from 'src' (any alignment; may lie in the string area).
inline bool push_bytes(TaskContext* t, const void* src, std::size_t n) {
  if (t->depth >= t->stackCapacity) {
    stack_overflow(t);
    return false;
  }
  std::uint32_t at = t->strTop;
  if (at + n + 1 > t->stringCapacity + 1) {
    string_overflow(t);
    return false;
  }
  char16_t* dst = t->strings.data() + at;
  std::memmove(dst, src, n * 2);
  dst[n] = 0;
  t->items[t->depth++] = StackItem{at, at, 0, kItemString};
  t->strTop = at + static_cast<std::uint32_t>(n) + 1;
  return true;
}

// Pushes a terminated text in one pass. The source may lie in the string
// area above the top (a popped value): the forward copy never overtakes it.
inline bool push_text(TaskContext* t, const char16_t* s) {
  if (t->depth >= t->stackCapacity) {
    stack_overflow(t);
    return false;
  }
  std::uint32_t at = t->strTop;
  char16_t* base = t->strings.data();
  char16_t* dst = base + at;
  char16_t* last = base + t->stringCapacity;
  while ((*dst = *s) != 0) {
    if (dst == last) {
      *dst = 0;
      string_overflow(t);
      return false;
    }
    ++dst;
    ++s;
  }
  t->items[t->depth++] = StackItem{at, at, 0, kItemString};
  t->strTop = static_cast<std::uint32_t>(dst - base) + 1;
  return true;
}

inline bool pop_items(TaskContext* t, std::uint32_t n) {
  if (n > t->depth) {
    stack_underflow(t);
    return false;
  }
  if (n == 0) return true;
  t->depth -= n;
  t->strTop = t->items[t->depth].mark;
  return true;
}
