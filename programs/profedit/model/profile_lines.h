// Profile text read line by line as it is needed, for the change list and
// the merge. Lines compare as whole lines with case ignored; the line end
// (CR LF, LF or none on a last line) is not part of the comparison, so a
// last line without its line end equals the same line with one.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace profedit {

// More lines than this and a file is refused, never cut.
inline constexpr std::size_t kMaxProfileLines = 262143;

// The comparison key of a line: its text without the line end, lower case.
std::string LineKey(std::string_view text);
using LineKeySet = std::unordered_set<std::string>;

// Calls each(text, lineEnd) for every line of the file, in order; lineEnd is
// empty for a last line without one. A file that cannot be opened shows
// openFailFormat (with the file name and the system text: two %s); one of
// more than kMaxProfileLines lines is refused with its own message before
// 'each' sees any line beyond the limit.
bool ForEachLine(const std::string& path, const char* openFailFormat,
                 const std::function<void(std::string_view text, std::string_view lineEnd)>& each);

// Whether the file stays within kMaxProfileLines; a longer one, or one that
// cannot be read, has been told.
bool WithinLineLimit(const std::string& path, const char* openFailFormat);

// A profile line the change list never holds (build and scan stamps).
bool IsIgnoredLine(std::string_view text);

}  // namespace profedit
