#include "wbhelpers/file_identity.h"

#include <filesystem>

#include "platform/path.h"

namespace wb {

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return path;
  const std::string absolute = plat::AbsolutePath(path);
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute : canonical.string();
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) || CanonicalPath(a) == CanonicalPath(b);
}

}  // namespace wb
