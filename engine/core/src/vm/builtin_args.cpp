// Texts of builtins' arguments compared (builtin_args.h).
#include "builtin_args.h"

namespace {

// The argument's text and its length; a number not written yet is written
// into 'room'.
const char16_t* text_of(BuiltinArg& a, char16_t* room, std::size_t& len) {
  if (!a.text) {
    len = static_cast<std::size_t>(int_to_text(a.number, room));
    return room;
  }
  if (a.len == kArgLenUncounted) a.len = static_cast<std::uint32_t>(text_len(a.text));
  len = a.len;
  return a.text;
}

}  // namespace

bool args_equal(BuiltinArg& a, BuiltinArg& b) {
  if (a.kind == ArgKind::Value && b.kind == ArgKind::Value) return a.number == b.number;
  char16_t ra[12], rb[12];
  std::size_t la, lb;
  const char16_t* x = text_of(a, ra, la);
  const char16_t* y = text_of(b, rb, lb);
  if (la != lb) return false;
  return chars_equal(x, y, la);
}
