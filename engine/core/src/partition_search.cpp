// Relative file names looked up along the search paths of the settings.
#include <sys/stat.h>

#include <cctype>

#include "partition.h"
#include "settings/settings.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  // Directories count as well, and a stat that fails for whatever reason means missing.
  return ::stat(path.c_str(), &st) == 0;
}

bool is_rooted(const std::string& name) {
  if (name.empty()) return false;
  // Any leading dot counts, so ".cfg" bypasses the search paths just as "./a" does. With a drive
  // letter a slash is required: "C:/a" is rooted, "C:a" is not.
  if (name[0] == '.' || name[0] == '/' || name[0] == '\\') return true;
  return name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name[2] == '/' || name[2] == '\\');
}

}  // namespace

std::vector<std::string> search_dirs(const std::string& list) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  // For "a;;b" start goes 0, 2, 3, 5 and yields a and b.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (dirs.empty()) dirs.push_back(".");
  return dirs;
}

int search_path_find(const std::string& list, const std::string& name, std::string* found) {
  if (is_rooted(name)) {
    *found = name;
    // A rooted name is written to found even when it does not exist; a searched one only on a hit.
    return exists(name) ? 1 : -2;
  }
  for (const std::string& dir : search_dirs(list)) {
    std::string candidate = dir + "/" + name;
    // An overlong candidate ends the whole search, not just this directory.
    if (candidate.size() > 260) return -2;
    if (exists(candidate)) {
      *found = candidate;
      return 1;
    }
  }
  return -2;
}

int search_path_open(int row, const std::string& name, std::string* found) {
  return search_path_find(setting_string(row), name, found);
}
