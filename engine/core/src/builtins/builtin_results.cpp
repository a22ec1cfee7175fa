// The result of builtins (a number, or a text in the result buffer), its
// helpers and the ANSI argument area.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/task.h"
#include "engine/text.h"
#include "platform/text.h"

// Holds the one current result of a builtin and the ANSI copies of its arguments. Texts go through
// set_result, which cuts them to the allowed length and copies them into a fixed buffer, while a
// number is turned into text there only when bi_result asks for it. The next result reuses the
// buffer, so a pointer from bi_result does not outlast it. The plugin call starts as a function
// that only logs an error.
PluginCallFn g_plugin_call = [](unsigned fn) {
  log_errorf("713 RLL function %u not loaded", fn);
};

namespace {

// max_string_length() has to stay below this, as set_result writes a terminator behind the longest
// text.
constexpr std::size_t kResultChars = 65536;
// Not zeroed: a result is written before it is read, and a large buffer left
// alone costs no memory until a long result comes.
std::unique_ptr<char16_t[]> empty_result() {
  std::unique_ptr<char16_t[]> r(new char16_t[kResultChars]);
  r[0] = 0;
  return r;
}
std::unique_ptr<char16_t[]> g_text = empty_result();
// One string per argument, so the ANSI forms of several arguments can be held at the same time.
std::vector<std::string> g_ansi_args(kMaxBuiltinArgs);

void set_result(const char16_t* s, std::size_t n) {
  std::size_t max = static_cast<std::size_t>(max_string_length());
  if (n > max) {
    log_errorf("Return value truncated. Max size = %d, Str size = %d", static_cast<int>(max),
               static_cast<int>(n));
    n = max;
  }
  char16_t* to = g_text.get();
  // Most results are a few characters, which a loop copies sooner than a
  // library call; forward, as s may lie further on in the buffer.
  if (n <= 8) {
    for (std::size_t i = 0; i < n; ++i) to[i] = s[i];
  } else {
    // s may point into the result buffer itself, which memcpy would not allow.
    std::memmove(to, s, n * 2);
  }
  to[n] = 0;
  g_result.text = to;
  g_result.len = static_cast<std::uint32_t>(n);
  g_result.kind = ResultKind::Text;
}

}  // namespace

BuiltinResult g_result;

bool VariableOnPymStart() {
  try {
    g_text = empty_result();
    // Reset together with the buffer, so that no result still points at the one just freed.
    g_result = BuiltinResult{};
    g_ansi_args.assign(kMaxBuiltinArgs, std::string());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void VariableOnPymStop() { g_ansi_args.assign(kMaxBuiltinArgs, std::string()); }

const char16_t* bi_result() {
  switch (g_result.kind) {
    case ResultKind::Empty: return u"";
    // The kind stays Number, so the text is written anew on each call.
    case ResultKind::Number: int_to_text(g_result.number, g_text.get()); return g_text.get();
    case ResultKind::Text: break;
  }
  return g_text.get();
}

std::size_t bi_result_len() {
  switch (g_result.kind) {
    case ResultKind::Empty: return 0;
    case ResultKind::Number: {
      const std::int32_t v = g_result.number;
      // Negating as unsigned also covers INT32_MIN, which has no positive counterpart in 32 bits.
      // For -15 the two digits and the sign give 3.
      const std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
      return static_cast<std::size_t>(decimal_digits(u) + (v < 0));
    }
    case ResultKind::Text: break;
  }
  return g_result.len;
}

void bi_ret_str(const char16_t* s) {
  if (!s) return bi_ret_empty();
  set_result(s, u16len(s));
}

void bi_ret_strn(const char16_t* s, std::size_t n) {
  // n is only an upper bound: the text ends at the first 0 character before it.
  std::size_t len = 0;
  while (len < n && s[len]) ++len;
  set_result(s, len);
}

void bi_ret_piece(std::u16string_view piece) {
  // Null data means no result was chosen and leaves the present one alone, whereas an empty piece
  // with data sets an empty text.
  if (piece.data()) bi_ret_strn(piece.data(), piece.size());
}

void bi_ret_utf8(const std::string& s) {
  std::u16string w = plat::Utf8ToU16(s);
  set_result(w.data(), w.size());
}

void bi_ret_printf(const char* fmt, ...) {
  char buf[65536];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::u16string w = plat::Utf8ToU16(buf);
  std::size_t max = static_cast<std::size_t>(max_string_length());
  // vsnprintf returns the length it wanted, so n shows a text cut by buf. The size of w is tested
  // separately because the cap counts UTF-16 units, not bytes.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf || w.size() > max) {
    log_errorf("Return value truncated. Max size = %d", static_cast<int>(max));
    w.resize(std::min(w.size(), max));
  }
  set_result(w.data(), w.size());
}

int wide_to_ansi(std::string& out, const char16_t* text, std::size_t limit) {
  out.clear();
  bool failed = false;
  for (std::size_t i = 0; i < limit && text[i]; ++i) {
    char16_t c = text[i];
    // Characters below 256 are taken over as bytes without asking the code page.
    if (c < 256) {
      out += static_cast<char>(c);
      continue;
    }
    std::string b = plat::U16ToAnsi(std::u16string_view(&text[i], 1));
    // A real question mark was already copied above, so "?" here can only mean that the character
    // has no ANSI form.
    if (b.size() != 1 || b == "?") {
      out += '?';
      failed = true;
    } else {
      out += b;
    }
  }
  // Even with -1 the output is complete, with '?' in place of each failed character.
  return failed ? -1 : static_cast<int>(out.size());
}

const std::string& bi_arg_ansi(int k) {
  // The returned reference is to this shared slot, and the next conversion of argument k
  // overwrites it.
  std::string& slot = g_ansi_args[static_cast<std::size_t>(k)];
  const char16_t* arg = bi_arg(k);
  if (wide_to_ansi(slot, arg, 65535) < 0)
    log_errorf("Unicode to ANSI conversion failed for argument #%d '%s'.", k, utf8(arg).c_str());
  return slot;
}

std::string bi_arg_utf8(int k) { return bi_has(k) ? plat::U16ToUtf8(bi_arg(k)) : std::string(); }

const std::string& bi_arg_ansi_short(int k) {
  std::string& slot = const_cast<std::string&>(bi_arg_ansi(k));
  if (slot.size() >= 128) {
    log_errorf("arg %d: truncated to 127 characters", k);
    // Shortens the stored slot itself: 127 characters stay whole, 128 lose the last.
    slot.resize(127);
  }
  return slot;
}
