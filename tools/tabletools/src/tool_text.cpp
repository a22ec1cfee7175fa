/*
 * Stateless helpers for names and error texts; letter case is changed for ASCII only, whatever the
 * locale.
 */
#include "tabletools/tool_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/path.h"

namespace tabletools {

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool ends_with_nocase(const std::string& s, const std::string& tail) {
  // The size test comes first, as the subtraction would wrap around for a shorter s.
  return s.size() >= tail.size() && upper_ascii(s.substr(s.size() - tail.size())) == upper_ascii(tail);
}

std::string with_default_ext(const std::string& name, const char* ext) {
  return name.find('.') == std::string::npos ? name + ext : name;
}

std::string on_disk(const std::string& name) {
  std::string found = plat::ResolvePath(name);
  return found.empty() ? name : found;
}

void print_system_error(const char* msg) {
  // Saved before other calls can change it. Zero is shown as EIO, so a failure never reads as
  // success.
  int err = errno;
  std::fprintf(stderr, "%s: %s\n", msg, std::strerror(err ? err : EIO));
}

}  // namespace tabletools
