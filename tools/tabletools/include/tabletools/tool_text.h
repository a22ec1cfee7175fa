// Small helpers of the 8-bit console tools: names, extensions and the
// system error text.
#pragma once
#include <string>

namespace tabletools {

// a to z turned to capitals, nothing else.
std::string upper_ascii(std::string s);
bool ends_with_nocase(const std::string& s, const std::string& tail);
// The name with 'ext' appended when it holds no dot.
std::string with_default_ext(const std::string& name, const char* ext);
// The file as it is on disk: the exact name, else a case-insensitive match
// of each component; the name itself when nothing matches.
std::string on_disk(const std::string& name);
// "msg: <system text of errno>" on standard error, as the C run time's
// error printer writes it.
void print_system_error(const char* msg);

}  // namespace tabletools
