// Finding a file along a directory list (an environment variable such as
// KXDIR whose items are separated by ";"), and the shortening of long paths
// in status texts.
#pragma once
#include <cstddef>
#include <string>

namespace wb {

// True when an existing file (not a folder) was found; 'out' then holds its
// path. An absolute name is taken as it is; any other is tried in each
// non-empty item of the variable's list, or in "./" when the variable is
// missing, unset or empty. 'size' bounds the path with its terminator, as
// the callers' buffers do: a candidate that would not fit ends the search.
bool ResolvePath(const char* variable, const std::string& name, std::string& out, std::size_t size);

// Texts longer than this are cut to it and "..." added.
constexpr std::size_t kStatusPathChars = 35;
// A path as a status line shows it.
std::string StatusPath(const std::string& path);

}  // namespace wb
