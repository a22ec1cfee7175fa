/*
 * Builds BSTRs on malloc: a 32-bit byte count sits just before the characters, and the pointer
 * handed out is to the first character. Length and release both step back to that count, so a BSTR
 * must come from here and be freed with SysFreeString.
 */
#include "com/bstr.h"

#include "platform/text.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* Header(BSTR s) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(s) - kPrefix);
}
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* s, UINT len) {
  std::size_t bytes = std::size_t{len} * sizeof(OLECHAR);
  // Keeps the byte count within the 32-bit prefix.
  if (bytes > 0xFFFFFFF0u) return nullptr;
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::uint32_t n = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &n, kPrefix);
  BSTR out = reinterpret_cast<BSTR>(block + kPrefix);
  if (s)
    std::memcpy(out, s, bytes);
  else
    std::memset(out, 0, bytes);
  out[len] = 0;
  return out;
}

BSTR SysAllocString(const OLECHAR* s) {
  if (!s) return nullptr;
  UINT n = 0;
  while (s[n]) ++n;
  return SysAllocStringLen(s, n);
}

void SysFreeString(BSTR s) {
  if (s) std::free(Header(s));
}

UINT SysStringByteLen(BSTR s) { return s ? *Header(s) : 0; }

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

BOOL SysReAllocString(BSTR* s, const OLECHAR* text) {
  // The copy is made before the old string goes, so text may point into *s and a failed allocation
  // leaves *s untouched.
  BSTR n = SysAllocString(text);
  if (!n && text) return FALSE;
  SysFreeString(*s);
  *s = n;
  return TRUE;
}

namespace com {

BSTR BstrFromU16(std::u16string_view s) {
  return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

BSTR BstrFromUtf8(std::string_view s) { return BstrFromU16(plat::Utf8ToU16(s)); }

// The length comes from the prefix, so embedded nulls are kept; the view borrows the BSTR's
// memory.
std::u16string_view BstrView(BSTR s) { return s ? std::u16string_view(s, SysStringLen(s)) : u""; }

std::string BstrToUtf8(BSTR s) { return plat::U16ToUtf8(BstrView(s)); }

}  // namespace com
