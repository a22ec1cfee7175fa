// One name for one file however it was reached (another relative path, a
// link): the project's path, the recent-file list and the open documents
// are kept and compared by it. A file's stamp tells whether another program
// has written, replaced or removed it since it was last read or written.
#pragma once
#include <cstdint>
#include <string>

namespace wb {

// Absolute from the current folder, links followed, without "." or ".."
// steps; a tail that does not exist yet stays as named.
std::string CanonicalPath(const std::string& path);
// True when both name the same file (hard links included).
bool SameFile(const std::string& a, const std::string& b);

struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// What the file at 'path' is now; 'exists' false when there is none.
FileStamp StampOf(const std::string& path);

}  // namespace wb
