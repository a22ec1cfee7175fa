/*
 * Wraps the file operations on the profile so that callers need only test a bool, as the copy,
 * delete, append and erase functions show their own error boxes. The existence checks stay silent.
 * Emptiness matters: an erased change list still exists as a file but counts as absent.
 */
#include "file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "error_text.h"
#include "platform/error.h"
#include "platform/path.h"
#include "profile_files.h"

namespace profedit {
namespace {

constexpr std::size_t kAppendBlock = 1024;

std::string ErrnoText(int err) { return SystemErrorText(plat::ErrnoToWin(err)); }

}  // namespace

bool FileExists(const std::string& name) {
  struct stat st{};
  return ::stat(name.c_str(), &st) == 0;
}

bool FileHasData(const std::string& name) {
  struct stat st{};
  return ::stat(name.c_str(), &st) == 0 && st.st_size > 0;
}

// The copy replaces the target whole: a kill or a full disk leaves the old one.
bool CopyProfileFile(const std::string& from, const std::string& to) {
  std::string content;
  // The content passes through memory, so the target is not touched until the source has been read
  // in full.
  if (plat::ReadWholeFile(from, content) && plat::WriteFileAtomic(to, content)) return true;
  return ShowError(Printf("Unable to copy file from '%s' to '%s'. %s", from.c_str(), to.c_str(),
                          ErrnoText(errno).c_str()));
}

bool DeleteProfileFile(const std::string& name) {
  if (::unlink(name.c_str()) == 0 || errno == ENOENT) return true;
  return ShowError(Printf("Unable to delete file '%s'. %s", name.c_str(), ErrnoText(errno).c_str()));
}

bool AppendFile(const std::string& from, const std::string& to) {
  // Opening for append creates a missing target, even when the source then turns out to be
  // unreadable. A failure midway leaves the blocks already written in place.
  std::FILE* out = std::fopen(to.c_str(), "ab");
  if (!out) return ShowError(Printf("Unable to open file '%s' for appending. %s", to.c_str(), ErrnoText(errno).c_str()));
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    const int err = errno;
    std::fclose(out);
    return ShowError(Printf("Unable to open file '%s' for reading for append. %s", from.c_str(), ErrnoText(err).c_str()));
  }
  char block[kAppendBlock];
  std::size_t got = 0;
  bool ok = true;
  while (ok && (got = std::fread(block, 1, sizeof block, in)) > 0) ok = std::fwrite(block, 1, got, out) == got;
  // fread gives 0 at the end and on an error alike; ferror tells them apart.
  ok = ok && !std::ferror(in);
  // Taken before fclose can change it.
  int err = errno;
  std::fclose(in);
  // Closing flushes buffered data, so a full disk may show only here. An earlier error keeps its
  // own number.
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return true;
  return ShowError(Printf("Unable to append file '%s' to '%s'. %s", from.c_str(), to.c_str(), ErrnoText(err).c_str()));
}

bool EraseChangeList() {
  const int fd = ::open(kChangeList, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ShowError(Printf("Unable to erase delta file '%s'. %s", kChangeList, ErrnoText(errno).c_str()));
  ::close(fd);
  return true;
}

// Tests for data, since EraseChangeList leaves an empty file behind.
bool ChangeListExists() { return FileHasData(kChangeList); }
bool ChangeListBackupExists() { return FileHasData(kChangeListBackup); }

}  // namespace profedit
