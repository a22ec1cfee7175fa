#include "wbhelpers/project_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fdio.h"
#include "platform/path.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/text_lines.h"

namespace wb {

bool IsOldProject(const std::string& path) {
  std::string bytes;
  std::string file = plat::ResolvePath(path);
  if (file.empty() || !ReadRegularFile(file, bytes)) return false;
  TextLineReader reader(bytes);
  reader.DetectBom();
  try {
    for (;;) {
      auto [key, value] = SplitKeyValue(reader.ReadLine());
      if (key == "strFileVersion") return std::atoi(value.c_str()) < kProjectFileVersion;
    }
  } catch (const ArchiveError&) {
    return false;
  }
}

bool IsFileReadOnly(const std::string& path) {
  std::string file = plat::ResolvePath(path);
  struct stat st;
  if (file.empty() || ::stat(file.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int ReadError(const std::string& path) {
  const int fd = plat::OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool ReadRegularFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = plat::OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  char buffer[65536];
  long n;
  while ((n = plat::ReadFull(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, std::size_t(n));
  const int error = errno;
  ::close(fd);
  if (n < 0) {
    bytes.clear();
    errno = error;
    return false;
  }
  return true;
}

}  // namespace wb
