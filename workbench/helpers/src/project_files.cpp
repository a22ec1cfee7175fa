#include "wbhelpers/project_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/path.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/text_lines.h"

namespace wb {

bool IsOldProject(const std::string& path) {
  std::string bytes;
  std::string file = plat::ResolvePath(path);
  if (file.empty() || !plat::ReadWholeFile(file, bytes)) return false;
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
  // Never waits on a FIFO put under the name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return folder ? EISDIR : 0;
}

}  // namespace wb
