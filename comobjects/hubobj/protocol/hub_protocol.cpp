/*
 * Translates between the hub's numeric codes and the words for them on the wire and in log lines.
 * Both directions share the same tables, in which a row's position is the code; a word or code
 * with no row gives an "unknown" value or an empty text, not a failure.
 */
#include "hub_protocol.h"

#include <array>

namespace hub {
namespace {

struct MethodRow {
  std::string_view wire;   // of a literal: ends with a NUL
  const char* log;
};
// Rows must stay in the order of the Method enum: MethodFromWord returns the row's index as the
// code.
constexpr std::array<MethodRow, 5> kMethods{{
    {"REGISTER", "Register"},
    {"GET", "Get"},
    {"PUT", "Put"},
    {"POST", "Post"},
    {"CANCEL", "Cancel"},
}};

constexpr std::array<std::string_view, 3> kSchemes{"client", "var", "semaphore"};

}  // namespace

const char* MethodName(std::uint8_t method) {
  return method < kMethods.size() ? kMethods[method].wire.data() : "";
}

const char* MethodLogName(std::uint8_t method) {
  if (method < kMethods.size()) return kMethods[method].log;
  return method == METHOD_UNKNOWN ? "Unknown" : "Error";
}

std::uint8_t MethodFromWord(std::string_view word) {
  // Only words of a method's length can be one: most are looked at once.
  for (std::size_t i = 0; i < kMethods.size(); ++i)
    if (kMethods[i].wire.size() == word.size() && SameWord(word, kMethods[i].wire))
      return static_cast<std::uint8_t>(i);
  return METHOD_UNKNOWN;
}

std::size_t WrittenMethod(std::string_view s, std::uint8_t* method) {
  for (std::size_t i = 0; i < kMethods.size(); ++i) {
    const std::string_view wire = kMethods[i].wire;
    // The size test makes the index valid. "GET x" gives 4, while "GET" alone or "GETS x" gives 0.
    if (s.size() > wire.size() && s[wire.size()] == ' ' && s.starts_with(wire)) {
      *method = static_cast<std::uint8_t>(i);
      return wire.size() + 1;
    }
  }
  return 0;
}

const char* MessageTypeName(std::uint8_t type) {
  switch (type) {
    case MSG_REQUEST: return "Request";
    case MSG_RESPONSE: return "Response";
    default: return "Unknown";
  }
}

std::string_view SchemePrefix(std::uint8_t scheme) {
  return scheme != SCHEME_CLIENT && scheme < kSchemes.size() ? kSchemes[scheme] : std::string_view();
}

std::uint8_t SchemeFromWord(std::string_view word) {
  for (std::size_t i = 0; i < kSchemes.size(); ++i)
    if (SameWord(word, kSchemes[i])) return static_cast<std::uint8_t>(i);
  return SCHEME_NONE;
}

}  // namespace hub
