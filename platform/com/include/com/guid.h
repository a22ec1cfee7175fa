// 128-bit identifiers of classes, interfaces and libraries. Text form is the
// registry one: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
bool operator<(const GUID& a, const GUID& b);

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;

namespace com {
// Accepts the braced form and, for convenience, the bare 36-character form.
bool GuidFromString(std::string_view text, GUID& out);
std::string GuidToString(const GUID& g);
std::u16string GuidToString16(const GUID& g);
bool IsNullGuid(const GUID& g);
}  // namespace com
