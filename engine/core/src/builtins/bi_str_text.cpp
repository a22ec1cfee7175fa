// Text builtins on UTF-16 strings; positions count characters from 1. The
// ones searches and slicing use most have stack forms (see StackForm) too,
// which read their arguments where they lie on the value stack and push the
// result the builtin gives in their place.
#include <algorithm>
#include <string>
#include <string_view>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/text.h"
#include "platform/text.h"
#include "stack_ops.h"

namespace {

using View = std::u16string_view;

std::size_t max_len() { return static_cast<std::size_t>(max_string_length()); }
char16_t char_arg(int k, char16_t fallback) { return bi_has(k) ? bi_arg(k)[0] : fallback; }
void ret(View v) { bi_ret_strn(v.data(), v.size()); }

void bi_length() { bi_ret_int(static_cast<long>(u16len(bi_arg(0)))); }

void bi_substr() {
  if (g_call.argc != 2 && g_call.argc != 3) return bi_error("266 Needs 2 or 3 args");
  View s = bi_arg(0);
  long start = bi_int(1, 0);
  long count = g_call.argc == 3 ? bi_int(2, 0) : static_cast<long>(max_len());
  if (start <= 0 || count <= 0 || static_cast<std::size_t>(start) > s.size()) return;
  ret(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

void bi_strend() {
  View s = bi_arg(0);
  long n = bi_int(1, 0);
  if (n <= 0 || s.empty()) return;
  std::size_t k = std::min({static_cast<std::size_t>(n), max_len(), s.size()});
  ret(s.substr(s.size() - k));
}

void bi_strpos() {
  std::size_t at = View(bi_arg(0)).find(bi_arg(1));
  bi_ret_int(at == View::npos ? 0 : static_cast<long>(at + 1));
}

void bi_strcnt() {
  if (View(bi_arg(0)).find(bi_arg(1)) != View::npos) bi_ret_int(1);
}

void bi_strcmp() {
  int c = View(bi_arg(0)).compare(bi_arg(1));
  bi_ret_int(c < 0 ? -1 : c > 0);
}

void bi_strupr() { ret(plat::U16Upper(bi_arg(0))); }
void bi_strlwr() { ret(plat::U16Lower(bi_arg(0))); }

bool one_or_two() {
  if (g_call.argc == 1 || g_call.argc == 2) return true;
  bi_error("266 Needs 1 or 2 args");
  return false;
}

void bi_strstrip() {
  if (!one_or_two()) return;
  char16_t c = char_arg(1, u' ');
  std::u16string s = bi_arg(0);
  if (c) s.erase(std::remove(s.begin(), s.end(), c), s.end());
  ret(s);
}

void bi_strltrim() {
  if (!one_or_two()) return;
  View s = bi_arg(0);
  std::size_t at = s.find_first_not_of(char_arg(1, u' '));
  if (at != View::npos) ret(s.substr(at));
}

void bi_strrtrim() {
  if (!one_or_two()) return;
  View s = bi_arg(0);
  std::size_t at = s.find_last_not_of(char_arg(1, u' '));
  if (at != View::npos) ret(s.substr(0, at + 1));
}

void justify(bool right) {
  View s = bi_arg(0);
  long w = bi_int(1, 0);
  std::size_t width = w <= 0 ? 0 : std::min(static_cast<std::size_t>(w), max_len());
  char16_t fill = char_arg(2, u' ');
  if (!fill) fill = u' ';
  if (s.size() >= width) return ret(s.substr(0, width));
  std::u16string pad(width - s.size(), fill);
  ret(right ? pad + std::u16string(s) : std::u16string(s) + pad);
}

void bi_rjust() { justify(true); }
void bi_ljust() { justify(false); }

void bi_strindex() {
  if (g_call.argc < 2) return bi_error("266 Needs >= 2 args");
  View s = bi_arg(0);
  for (int i = 1; i < g_call.argc; ++i)
    if (s == bi_arg(i)) return bi_ret_int(i);
  bi_ret_int(0);
}

void bi_strselect() {
  if (g_call.argc < 2) return bi_error("266 Needs >= 2 args");
  long n = bi_int(0, 0);
  if (n >= 1 && n < g_call.argc) bi_ret_str(bi_arg(static_cast<int>(n)));
}

void bi_itox() { bi_ret_printf("%x", static_cast<unsigned>(bi_int(0, 0))); }

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void bi_xtoi() {
  const char16_t* s = bi_arg(0);
  while (*s == u' ') ++s;
  bool neg = false;
  if (*s == u'-' || *s == u'+') neg = *s++ == u'-';
  if (s[0] == u'0' && (s[1] == u'x' || s[1] == u'X') && hex_digit(s[2]) >= 0) s += 2;
  std::int64_t v = 0;
  constexpr std::int64_t kLimit = std::int64_t(INT32_MAX) + 1;
  for (int d; (d = hex_digit(*s)) >= 0; ++s) v = std::min(v * 16 + d, kLimit);
  if (neg) v = -v;
  bi_ret_int(static_cast<long>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)));
}

void bi_itoc() {
  char16_t c = static_cast<char16_t>(bi_int(0, 0));
  if (bi_int(1, 0) != 0) {
    std::string b = plat::U16ToAnsi(View(&c, 1));
    c = b.empty() ? 0 : static_cast<char16_t>(static_cast<unsigned char>(b[0]));
  }
  bi_ret_strn(&c, 1);
}

void bi_ctoi() {
  char16_t c = bi_arg(0)[0];
  if (c && bi_int(1, 0) != 0) {
    std::string b = plat::U16ToAnsi(View(&c, 1));
    c = b.empty() ? 0 : static_cast<char16_t>(static_cast<unsigned char>(b[0]));
  }
  bi_ret_int(c);
}

// An argument's text as the builtin reads it.
[[gnu::always_inline]] inline View text_of(TaskContext* t, StackItem& it) {
  const char16_t* s = item_text(t, it);
  return View(s, item_len(t, it));
}

// The call's arguments, the first of 'nargs'.
StackItem* args_of(TaskContext* t, unsigned nargs) { return &t->items[t->depth - nargs]; }

[[gnu::always_inline]] inline bool give_number(TaskContext* t, unsigned nargs, std::int32_t v) {
  pop_items(t, nargs);
  push_value(t, v);
  return true;
}

[[gnu::always_inline]] inline bool give_empty(TaskContext* t, unsigned nargs) {
  pop_items(t, nargs);
  push_bytes(t, u"", 0);
  return true;
}

bool length_form(TaskContext* t, unsigned nargs) {
  if (nargs != 1) return false;
  return give_number(t, nargs, static_cast<std::int32_t>(text_of(t, *args_of(t, nargs)).size()));
}

bool strpos_form(TaskContext* t, unsigned nargs) {
  if (nargs != 2) return false;
  StackItem* a = args_of(t, nargs);
  std::size_t at = text_of(t, a[0]).find(text_of(t, a[1]));
  return give_number(t, nargs, at == View::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

bool strcnt_form(TaskContext* t, unsigned nargs) {
  if (nargs != 2) return false;
  StackItem* a = args_of(t, nargs);
  if (text_of(t, a[0]).find(text_of(t, a[1])) == View::npos) return give_empty(t, nargs);
  return give_number(t, nargs, 1);
}

// The slice goes where the first argument was: it lies at or above there,
// and the push copes with the overlap.
bool substr_form(TaskContext* t, unsigned nargs) {
  if (nargs != 2 && nargs != 3) return false;
  StackItem* a = args_of(t, nargs);
  View s = text_of(t, a[0]);
  std::int64_t start = item_int(t, a[1]);
  std::int64_t count = nargs == 3 ? item_int(t, a[2]) : max_string_length();
  if (start <= 0 || count <= 0 || static_cast<std::size_t>(start) > s.size()) return give_empty(t, nargs);
  View slice = s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
  // A result longer than the longest text is cut with an error line.
  if (slice.size() > static_cast<std::size_t>(max_string_length())) return false;
  pop_items(t, nargs);
  push_bytes(t, slice.data(), slice.size());
  return true;
}

}  // namespace

void register_text_builtins() {
  bi_register({
      {Builtin::length, bi_length}, {Builtin::substr, bi_substr}, {Builtin::strend, bi_strend},
      {Builtin::strpos, bi_strpos}, {Builtin::strcnt, bi_strcnt}, {Builtin::strcmp, bi_strcmp},
      {Builtin::strupr, bi_strupr}, {Builtin::strlwr, bi_strlwr}, {Builtin::strstrip, bi_strstrip},
      {Builtin::strltrim, bi_strltrim}, {Builtin::strrtrim, bi_strrtrim},
      {Builtin::rjust, bi_rjust}, {Builtin::ljust, bi_ljust}, {Builtin::strindex, bi_strindex},
      {Builtin::strselect, bi_strselect}, {Builtin::itox, bi_itox}, {Builtin::xtoi, bi_xtoi},
      {Builtin::itoc, bi_itoc}, {Builtin::ctoi, bi_ctoi},
  });
  bi_register_stack_form(Builtin::length, length_form);
  bi_register_stack_form(Builtin::substr, substr_form);
  bi_register_stack_form(Builtin::strpos, strpos_form);
  bi_register_stack_form(Builtin::strcnt, strcnt_form);
}
