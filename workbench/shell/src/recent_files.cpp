/*
 * Keeps the recently used paths newest first in memory and mirrors them to numbered profile
 * values, starting at File1. Load rebuilds the list from those values, while Add and a successful
 * Remove rewrite them through Save.
 */
#include "wbshell/recent_files.h"

#include <algorithm>

#include "wbshell/profile.h"

namespace wb {
namespace {

constexpr const char kListSection[] = "Recent File List";

std::string Key(std::size_t place) { return "File" + std::to_string(place + 1); }

}  // namespace

void RecentFileList::Load() {
  entries_.clear();
  for (std::size_t i = 0; i < kSize; ++i) {
    std::string path = Profile::GetString(kListSection, Key(i), "");
    if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end())
      entries_.push_back(path);
  }
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // Erasing first moves a path that is added again to the front instead of listing it twice.
  std::erase(entries_, path);
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > kSize) entries_.resize(kSize);
  Save();
}

void RecentFileList::Remove(const std::string& path) {
  if (std::erase(entries_, path) > 0) Save();
}

void RecentFileList::Save() const {
  // All kSize places are visited, so a shortened list leaves no old path behind for Load.
  for (std::size_t i = 0; i < kSize; ++i) {
    if (i < entries_.size()) Profile::WriteString(kListSection, Key(i), entries_[i]);
    else Profile::DeleteValue(kListSection, Key(i));
  }
}

}  // namespace wb
