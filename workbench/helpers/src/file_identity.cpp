/*
 * Compares files by resolved path or by file system identity, and captures a snapshot of a file's
 * metadata for detecting later changes.
 */
#include "wbhelpers/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/path.h"

namespace wb {

std::string CanonicalPath(const std::string& path) {
  // An empty path stays empty instead of turning into the current folder.
  if (path.empty()) return path;
  const std::string absolute = plat::AbsolutePath(path);
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute : canonical.string();
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // The file system can compare only existing files; the path comparison also matches two
  // spellings of a file not yet created.
  return std::filesystem::equivalent(a, b, ec) || CanonicalPath(a) == CanonicalPath(b);
}

FileStamp StampOf(const std::string& path) {
  struct stat st;
  // Stamps of two missing files are equal, since both hold the defaults.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  // A replacing save gives another inode; a write in place another time or size.
  return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace wb
