// The File menu's list of the most recent projects and files, newest first,
// kept in the per-user settings: section "Recent File List", values "File1"
// to "File8".
#pragma once
#include <string>
#include <vector>

namespace wb {

class RecentFileList {
 public:
  static constexpr std::size_t kSize = 8;

  // The stored list.
  void Load();
  // Puts the path first (once), drops what falls past the last place and
  // stores the list.
  void Add(const std::string& path);
  // Takes a path out (one that no longer opens) and stores the list.
  void Remove(const std::string& path);
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  void Save() const;
  std::vector<std::string> entries_;
};

}  // namespace wb
