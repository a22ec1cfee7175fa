// Resource and technology types from script arguments.
#include <cctype>
#include <cstdlib>

#include "engine/builtins.h"
#include "telephony/rm_engine.h"
#include "velim/enum_names.h"

namespace {

// The only numbers parse_techtype accepts. The gaps count: 1004 passes and 1005 is refused.
constexpr int kTechTypes[] = {0,    1001, 1002, 1003, 1004, 1006, 1007, 1009, 1010, 2001, 2002,
                              2004, 2006, 3001, 3002, 5001, 5002, 5005, 6004, 6005, 6006, 6010,
                              7001, 7002, 7003, 7004, 7005, 7006, 7007};

// The cast matters because isdigit is undefined for negative char values. Null and a leading sign
// give false, so "-1" is looked up as a name.
bool starts_with_digit(const char* text) { return text && std::isdigit(static_cast<unsigned char>(text[0])); }

bool known_tech(long n) {
  for (int t : kTechTypes)
    if (t == n) return true;
  return false;
}

}  // namespace

bool parse_restype(const char* text, RESTYPE* out) {
  if (starts_with_digit(text)) {
    // Parsing stops at the first other character, so "3x" is taken as 3, while "7" is out of range
    // and leaves the output untouched.
    const long n = std::strtol(text, nullptr, 10);
    if (n < 0 || n > 6) return log_errorf("Unknown resource type '%ld'", n), false;
    *out = static_cast<RESTYPE>(n);
    return true;
  }
  *out = StrToResType(text ? text : "");
  if (*out == RESTYPE_Undefined) return log_errorf("Unknown resource type '%s'", text ? text : ""), false;
  return true;
}

bool parse_techtype(const char* text, TECHTYPE* out) {
  if (starts_with_digit(text)) {
    const long n = std::strtol(text, nullptr, 10);
    // Checked before the cast, so an unlisted number never becomes a TECHTYPE.
    if (!known_tech(n)) return log_errorf("Unknown technology type '%ld'", n), false;
    *out = static_cast<TECHTYPE>(n);
    return true;
  }
  *out = StrToTechType(text ? text : "");
  if (*out == TECHTYPE_Undefined) return log_errorf("Unknown technology type '%s'", text ? text : ""), false;
  return true;
}

bool is_all_digits(const char16_t* text) {
  // Null and empty text do not count as digits, nor does text with a sign or a space.
  if (!text || !*text) return false;
  for (; *text; ++text)
    if (*text < u'0' || *text > u'9') return false;
  return true;
}
