/*
 * Finds a file along a list of folders taken from an environment variable, and shortens paths for
 * the status bar. The size passed to ResolvePath is that of a text buffer with its closing null,
 * so a name must be shorter than it. Only files count as found, not folders.
 */
#include "wbshell/path_search.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/path.h"

namespace wb {
namespace {

bool IsAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
  // A drive letter needs a separator after it to be absolute, so "c:\x" qualifies and "c:x" does
  // not.
  return name.size() > 2 && plat::HasDriveLetter(name) && (name[2] == '\\' || name[2] == '/');
}

// The file on disk (resolved case-insensitively), empty for a folder or
// nothing. Drive letters name nothing here.
std::string ExistingFile(const std::string& path) {
  if (plat::HasDriveLetter(path)) return {};
  std::string found = plat::ResolvePath(path);
  struct stat st {};
  if (found.empty() || stat(found.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
  return found;
}

}  // namespace

// Returns true with the resolved path in out. For a relative name that is not found, out is left
// as it was.
bool ResolvePath(const char* variable, const std::string& name, std::string& out, std::size_t size) {
  if (size == 0) return false;
  if (IsAbsolute(name)) {
    std::string found = ExistingFile(name);
    if (!found.empty() && name.size() >= size) return false;
    // For an absolute name that does not exist, out still gets the name, cut to fit, although the
    // result is false.
    out = found.empty() ? name.substr(0, size - 1) : found;
    return !found.empty();
  }
  const char* value = variable ? std::getenv(variable) : nullptr;
  // An unset or empty variable, or a null one, means the current directory.
  std::string list = value && *value ? value : "./";
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = list.find(';', start);
    std::string item = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (!item.empty()) {
      // A folder that makes the path too long ends the whole search, even if a later one would
      // fit. The 1 is for the slash.
      if (item.size() + 1 + name.size() >= size) return false;
      std::string found = ExistingFile(item + "/" + name);
      if (!found.empty()) {
        out = found;
        return true;
      }
    }
    if (semi == std::string::npos) return false;
    start = semi + 1;
  }
}

// The limit applies to the path alone, so a shortened one is three characters longer than
// kStatusPathChars.
std::string StatusPath(const std::string& path) {
  if (path.size() <= kStatusPathChars) return path;
  return path.substr(0, kStatusPathChars) + "...";
}

}  // namespace wb
