// Text builtins on UTF-16 strings; positions count characters from 1. They
// only compute (PureArgs) with the counts of arguments they take without an
// error line.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/text.h"
#include "platform/text.h"
#include "text_search.h"

namespace {

using View = std::u16string_view;

// The configured length cap made unsigned, so that it compares with text sizes without a cast at
// each use.
std::size_t max_len() { return static_cast<std::size_t>(max_string_length()); }
// An argument that is given but empty yields its terminating 0, not the fallback. Callers have to
// cope with 0 as well as with a real character.
char16_t char_arg(int k, char16_t fallback) { return bi_has(k) ? bi_arg(k)[0] : fallback; }
// Goes through bi_ret_strn, so a 0 character within v ends the result there.
void ret(View v) { bi_ret_strn(v.data(), v.size()); }
// Argument k's text, its length known.
[[gnu::always_inline]] inline View text(int k) { return View(bi_arg(k), bi_arg_len(k)); }

void bi_length() { bi_ret_int(static_cast<long>(bi_arg_len(0))); }

// The piece of s from 'start' (from 1), 'count' characters long (to its
// end where the count is not given).
View substr_piece(View s, std::int32_t start, std::int32_t count, int argc) {
  // The count matters only in a call with three arguments. With two, bi_substr passes 0 here, and
  // this line replaces it with the longest text allowed.
  if (argc != 3) count = static_cast<std::int32_t>(std::min<std::size_t>(max_len(), INT32_MAX));
  // The returned view has null data, which bi_ret_piece takes as "set nothing", so the empty
  // result stands. For "abcdef" a start of 6 still gives "f", while 7 ends here.
  if (start <= 0 || count <= 0 || static_cast<std::size_t>(start) > s.size()) return {};
  // View::substr cuts the count at the end of s: "abcdef" with start 5 and count 10 gives "ef".
  return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

void bi_substr() {
  if (g_call.argc != 2 && g_call.argc != 3) return bi_error("266 Needs 2 or 3 args");
  bi_ret_piece(substr_piece(text(0), bi_int(1, 0), bi_int(2, 0), g_call.argc));
}

// The last n characters of s (no more than the longest text).
View strend_piece(View s, std::int32_t n, std::int32_t, int) {
  if (n <= 0 || s.empty()) return {};
  // Having s.size() among the limits keeps the subtraction from wrapping below zero. For "abcdef",
  // n = 2 starts at offset 4 and gives "ef", and n = 10 starts at 0 and gives the whole text.
  return s.substr(s.size() - std::min({static_cast<std::size_t>(n), max_len(), s.size()}));
}

void bi_strend() { bi_ret_piece(strend_piece(text(0), bi_int(1, 0), 0, g_call.argc)); }

// The search counts from 0 and the result from 1, which leaves 0 free for "not found": "ll" in
// "hello" is found at 2 and gives 3.
std::int32_t strpos_of(View s, View w) {
  const std::size_t at = text_search::find_text(s, w);
  return at == View::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

void bi_strcnt() {
  // Where nothing is found no result is set, so the caller gets the empty text from bi_dispatch
  // rather than 0.
  if (text_search::find_text(text(0), text(1)) != View::npos) bi_ret_int(1);
}

// The index of the first of n characters at a and b that differ (n where
// none does), four compared at a time.
std::size_t first_difference(const char16_t* a, const char16_t* b, std::size_t n) {
  static_assert(std::endian::native == std::endian::little, "the first character is the lowest bits");
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t x, y;
    // Copied with memcpy because the texts need not be aligned for 64-bit reads.
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    // The lowest set bit of the xor lies in the first differing character. If the third of the
    // four differs, that bit is between 32 and 47, and dividing by 16 gives 2.
    if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 16;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Orders by the value of the UTF-16 units, without regard to language or case. Where one text is
// the start of the other, the shorter comes first: "ab" against "abc" gives -1.
std::int32_t strcmp_of(View a, View b) {
  const std::size_t n = std::min(a.size(), b.size()), at = first_difference(a.data(), b.data(), n);
  if (at < n) return a[at] < b[at] ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size();
}

void bi_strupr() { ret(plat::U16Upper(bi_arg(0))); }
void bi_strlwr() { ret(plat::U16Lower(bi_arg(0))); }

// Writes the error line itself, so callers simply return and leave the result empty.
bool one_or_two() {
  if (g_call.argc == 1 || g_call.argc == 2) return true;
  bi_error("266 Needs 1 or 2 args");
  return false;
}

void bi_strstrip() {
  if (!one_or_two()) return;
  char16_t c = char_arg(1, u' ');
  std::u16string s = bi_arg(0);
  // Removes the character wherever it occurs, not just at the ends: "a b c" becomes "abc". An
  // empty second argument makes c 0 and leaves the text as it is.
  if (c) s.erase(std::remove(s.begin(), s.end(), c), s.end());
  ret(s);
}

void bi_strltrim() {
  if (!one_or_two()) return;
  View s = text(0);
  std::size_t at = s.find_first_not_of(char_arg(1, u' '));
  // A text made up wholly of the trimmed character finds no position, and the empty result stands.
  if (at != View::npos) ret(s.substr(at));
}

void bi_strrtrim() {
  if (!one_or_two()) return;
  View s = text(0);
  std::size_t at = s.find_last_not_of(char_arg(1, u' '));
  // 'at' is the index of the last character kept, hence the + 1 for the length.
  if (at != View::npos) ret(s.substr(0, at + 1));
}

void justify(bool right) {
  View s = text(0);
  long w = bi_int(1, 0);
  std::size_t width = w <= 0 ? 0 : std::min(static_cast<std::size_t>(w), max_len());
  char16_t fill = char_arg(2, u' ');
  // A fill of 0 would end the padded text early in bi_ret_strn.
  if (!fill) fill = u' ';
  // Both directions keep the first characters of a text that is too long: "abcdef" in width 4
  // gives "abcd" from rjust too.
  if (s.size() >= width) return ret(s.substr(0, width));
  std::u16string pad(width - s.size(), fill);
  ret(right ? pad + std::u16string(s) : std::u16string(s) + pad);
}

void bi_rjust() { justify(true); }
void bi_ljust() { justify(false); }

void bi_strindex() {
  if (g_call.argc < 2) return bi_error("266 Needs >= 2 args");
  View s = text(0);
  // The result is the number of the matching argument, so the candidates count from 1:
  // strindex("b", "a", "b") gives 2. The first match wins.
  for (int i = 1; i < g_call.argc; ++i)
    if (s == text(i)) return bi_ret_int(i);
  bi_ret_int(0);
}

void bi_strselect() {
  if (g_call.argc < 2) return bi_error("266 Needs >= 2 args");
  long n = bi_int(0, 0);
  // Argument n is the nth choice because the selector itself is argument 0. A selector outside the
  // choices leaves the result empty.
  if (n >= 1 && n < g_call.argc) bi_ret_str(bi_arg(static_cast<int>(n)));
}

// Negative numbers print as their 32-bit pattern: -1 gives "ffffffff".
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
  // The prefix is skipped only when a hex digit follows it. A bare "0x" is read as the digit 0 and
  // stops at the x.
  if (s[0] == u'0' && (s[1] == u'x' || s[1] == u'X') && hex_digit(s[2]) >= 0) s += 2;
  std::int64_t v = 0;
  // One more than INT32_MAX, so that a negated value can still reach INT32_MIN.
  constexpr std::int64_t kLimit = std::int64_t(INT32_MAX) + 1;
  // Holding v at the limit in each step keeps long inputs from overflowing 64 bits. "ffffffff"
  // thus ends as 2147483647 and "-80000000" as -2147483648.
  for (int d; (d = hex_digit(*s)) >= 0; ++s) v = std::min(v * 16 + d, kLimit);
  if (neg) v = -v;
  bi_ret_int(static_cast<long>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)));
}

void bi_itoc() {
  char16_t c = static_cast<char16_t>(bi_int(0, 0));
  // With a non-zero second argument the result is the character whose code equals the ANSI byte of
  // the given one, or empty if the conversion yields nothing.
  if (bi_int(1, 0) != 0) {
    std::string b = plat::U16ToAnsi(View(&c, 1));
    c = b.empty() ? 0 : static_cast<char16_t>(static_cast<unsigned char>(b[0]));
  }
  bi_ret_strn(&c, 1);
}

void bi_ctoi() {
  char16_t c = bi_arg(0)[0];
  // The test of c keeps an empty text out of the conversion, so it gives 0 in both modes.
  if (c && bi_int(1, 0) != 0) {
    std::string b = plat::U16ToAnsi(View(&c, 1));
    c = b.empty() ? 0 : static_cast<char16_t>(static_cast<unsigned char>(b[0]));
  }
  bi_ret_int(c);
}

}  // namespace

void register_text_builtins() {
  bi_register({
      {Builtin::length, bi_length, kAnyArgs},     {Builtin::strcnt, bi_strcnt, kAnyArgs},
      {Builtin::strupr, bi_strupr, kAnyArgs},     {Builtin::strlwr, bi_strlwr, kAnyArgs},
      {Builtin::strstrip, bi_strstrip, PureArgs{1, 2}}, {Builtin::strltrim, bi_strltrim, PureArgs{1, 2}},
      {Builtin::strrtrim, bi_strrtrim, PureArgs{1, 2}}, {Builtin::rjust, bi_rjust, kAnyArgs},
      {Builtin::ljust, bi_ljust, kAnyArgs},       {Builtin::strindex, bi_strindex, PureArgs{2, kMaxBuiltinArgs}},
      {Builtin::strselect, bi_strselect, PureArgs{2, kMaxBuiltinArgs}}, {Builtin::itox, bi_itox, kAnyArgs},
      {Builtin::xtoi, bi_xtoi, kAnyArgs},         {Builtin::itoc, bi_itoc, kAnyArgs},
      {Builtin::ctoi, bi_ctoi, kAnyArgs},
  });
  bi_register({texts_builtin<strpos_of>(Builtin::strpos), texts_builtin<strcmp_of>(Builtin::strcmp)});
  // A piece function and its handler are registered together and must give the same text, as the
  // handler is only a wrapper around the piece function.
  bi_register({PieceEntry{Builtin::substr, substr_piece, bi_substr, PureArgs{2, 3}},
               PieceEntry{Builtin::strend, strend_piece, bi_strend, kAnyArgs}});
}
