// Opening a library by name and the header queries of the library tools.
#include <cstdio>
#include <cstring>

#include "kl/klfile.h"
#include "platform/path.h"

namespace {

constexpr std::size_t kMaxName = 257;
constexpr int kMaxPath = 260;

}  // namespace

bool CKlFile::Open(const char* name) {
  if (IsOpen()) return SetError("KL_ERR_FILE_ALREADY_OPEN");
  if (std::strlen(name) > kMaxName) return SetError("Error: Library file name is greater than %i.\n", kMaxPath);
  std::string path = name;
  if (path.find('.') == std::string::npos) path += ".KL";
  std::string onDisk = plat::ResolvePath(path);
  // Only a regular file: a FIFO under the name would hold up its reader.
  std::FILE* file = onDisk.empty() ? nullptr : plat::OpenRegularStream(onDisk, "rb");
  if (!file) return SetError("Error: Open Library fails.\n");
  fileName_ = path;
  return Load(file);
}

std::int64_t CKlFile::GetOffset(int n) {
  if (!IsOpen()) return SetError("Error: File is not open.\n"), -1;
  if (n < 0 || n >= static_cast<int>(entries_.size())) return SetError("Error: Invalid KL Index %i.\n", n), -1;
  return entries_[static_cast<std::size_t>(n)].offset;
}

bool CKlFile::IsProtected() {
  if (!IsOpen()) return SetError("Error: File is not open.\n");
  for (int i = 0; i < 16; ++i)
    if (header_.key[i] != 0 || header_.password[i] != 0) return true;
  return false;
}
