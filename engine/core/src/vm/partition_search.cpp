// Relative file names looked up along the search paths of the settings.
#include <cctype>

#include "engine/files.h"
#include "partition.h"
#include "platform/path.h"
#include "settings/settings.h"

namespace {

// The file on disk for a name, matched without regard to case as the
// settings and programs expect; empty when there is none.
std::string on_disk(const std::string& path) { return plat::ResolvePath(plat::NormalizeSeparators(path)); }

bool is_rooted(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '.' || name[0] == '/' || name[0] == '\\') return true;
  return name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name[2] == '/' || name[2] == '\\');
}

}  // namespace

std::vector<std::string> search_dirs(const std::string& list) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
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
    std::string path = on_disk(name);
    *found = path.empty() ? name : path;
    return path.empty() ? -2 : 1;
  }
  for (const std::string& dir : search_dirs(list)) {
    std::string candidate = dir + "/" + name;
    if (candidate.size() > 260) return -2;
    std::string path = on_disk(candidate);
    if (!path.empty()) {
      *found = path;
      return 1;
    }
  }
  return -2;
}

int search_path_open(int row, const std::string& name, std::string* found) {
  return search_path_find(setting_string(row), name, found);
}
