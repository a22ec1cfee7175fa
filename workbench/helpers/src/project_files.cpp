/*
 * Inspects a project file's version, write bits and readability without changing the file.
 */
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
  if (file.empty() || !plat::ReadWholeFile(file, bytes)) return false;
  TextLineReader reader(bytes);
  reader.DetectBom();
  try {
    // The loop ends at the first version line or when ReadLine throws at the end of the file. A
    // value without a leading number reads as 0 and counts as old.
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
  // Looks at mode bits alone, not at whether this process could write.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int ReadError(const std::string& path) {
  const int fd = plat::OpenRegularFile(path, O_RDONLY);
  // errno is read at once, before another call can replace it.
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace wb
