// Length-prefixed UTF-16 strings: a 32-bit byte count sits just before the
// characters, and the characters are followed by a 0. A null BSTR is the
// empty string.
#pragma once
#include "platform/wintypes.h"
#include <string>
#include <string_view>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

BSTR SysAllocString(const OLECHAR* s);
BSTR SysAllocStringLen(const OLECHAR* s, UINT len);   // s may be null: zero-filled
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
// Replaces *s with a copy of text; false when out of memory (old kept).
BOOL SysReAllocString(BSTR* s, const OLECHAR* text);

namespace com {
BSTR BstrFromU16(std::u16string_view s);
BSTR BstrFromUtf8(std::string_view s);
std::u16string_view BstrView(BSTR s);
std::string BstrToUtf8(BSTR s);

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view s) : s_(BstrFromU16(s)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(s_); }
  BSTR Get() const { return s_; }
  BSTR* Put() { SysFreeString(s_); s_ = nullptr; return &s_; }
  BSTR Detach() { BSTR s = s_; s_ = nullptr; return s; }
  std::u16string_view View() const { return BstrView(s_); }
  std::string Utf8() const { return BstrToUtf8(s_); }

 private:
  BSTR s_ = nullptr;
};
}  // namespace com
