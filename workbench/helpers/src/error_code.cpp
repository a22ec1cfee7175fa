/*
 * Formats a system code as decimal, hexadecimal and symbolic name, finding the name by binary
 * search in a table generated from an include file. The search uses the unsigned bit pattern,
 * while the decimal part keeps the sign.
 */
#include "wbhelpers/error_code.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "platform/error.h"

namespace wb {
namespace {

struct NamedCode {
  std::uint32_t code;
  const char* family;
  const char* name;
};

constexpr const char Win32[] = "Win32";
constexpr const char WinSock[] = "WinSock";
constexpr const char OLE[] = "OLE";
constexpr const char DAO[] = "DAO";

// Rows must ascend by unsigned code, or the binary search misses names.
constexpr NamedCode kNames[] = {
#define X(code, family, name) {code, family, name},
#include "error_names.inc"
#undef X
};

}  // namespace

std::string FormatErrorCode(int code) {
  if (code == -1) code = static_cast<int>(GetLastError());
  const auto bits = static_cast<std::uint32_t>(code);
  char head[40];
  std::snprintf(head, sizeof head, "%d (0x%x) '", code, bits);
  std::string out = head;
  const NamedCode* hit = std::lower_bound(std::begin(kNames), std::end(kNames), bits,
                                          [](const NamedCode& n, std::uint32_t c) { return n.code < c; });
  // lower_bound stops at the first code not below the wanted one, so only equality is a hit.
  if (hit != std::end(kNames) && hit->code == bits)
    out.append(hit->family).append(":").append(hit->name);
  else
    out += "Unknown Error";
  return out + "'";
}

}  // namespace wb
