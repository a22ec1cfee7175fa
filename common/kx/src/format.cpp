/*
 * Converts text to and from fixed-width little-endian UTF-16 fields, and fills library entries and
 * objects with it; PutText leaves a zero unit at the end, where GetText stops.
 */
#include "kx/format.h"

#include <algorithm>
#include <cstring>

namespace kx {

std::u16string GetText(const std::uint8_t* bytes, std::size_t units) {
  std::u16string s;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

void PutText(std::uint8_t* bytes, std::size_t units, std::u16string_view text) {
  std::memset(bytes, 0, 2 * units);
  // Needs units of at least 1; a field of 10 takes at most 9 units of text.
  std::size_t n = std::min(text.size(), units - 1);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(text[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
}

KxLibEntry MakeLibEntry(std::u16string_view baseName, std::u16string_view version) {
  KxLibEntry e{};
  PutText(e.name, 10, baseName);
  PutText(e.version, 14, version);
  return e;
}

KxObject MakeObject(std::u16string_view name, const Guid& clsid, bool hasEvents,
                    const Guid& eventIid) {
  KxObject o{};
  // A longer name keeps 13 units and gains two dots, which makes 15 and leaves one for the NUL.
  if (name.size() >= 16) {
    std::u16string cut(name.substr(0, 13));
    cut += u"..";
    PutText(o.name, 16, cut);
  } else {
    PutText(o.name, 16, name);
  }
  o.clsid = clsid;
  o.hasEvents = hasEvents ? 1 : 0;
  o.eventIid = eventIid;
  return o;
}

}  // namespace kx
