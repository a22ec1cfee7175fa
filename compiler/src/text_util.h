// Small text conversions of the compiler: its names are ASCII, its string
// values UTF-16, its file names UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace qelc {

std::u16string widen(std::string_view ascii);
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);
bool endsWithNoCase(const std::string& s, const char* suffix);
// Source paths may use '\' as separator.
std::string hostPath(std::string_view path);
// The C library's text-to-long reading: blanks, a sign, decimal digits.
long textToLong(std::u16string_view text);
// A text is true when it holds a character other than a blank or '0'.
bool textIsTrue(std::u16string_view text);

}  // namespace qelc
