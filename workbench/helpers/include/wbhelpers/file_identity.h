// One name for one file however it was reached (another relative path, a
// link): the project's path, the recent-file list and the open documents
// are kept and compared by it.
#pragma once
#include <string>

namespace wb {

// Absolute from the current folder, links followed, without "." or ".."
// steps; a tail that does not exist yet stays as named.
std::string CanonicalPath(const std::string& path);
// True when both name the same file (hard links included).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace wb
