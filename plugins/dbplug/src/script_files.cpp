#include "script_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/text.h"

namespace dbp {

std::string ScriptFilePath(const std::u16string& name) {
  std::string given = plat::U16ToUtf8(name);
  std::string found = plat::ResolveForCreate(given);
  return found.empty() ? plat::NormalizeSeparators(given) : found;
}

namespace {

// Appenders of this process take turns; an appender of another process, or
// a region a script locked, makes the append fail at once rather than
// wait (the task that holds such a lock may be the one waiting for this).
std::mutex g_appending;

bool LockForAppend(int fd) {
  struct flock l{};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  int rc;
  while ((rc = ::fcntl(fd, F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

bool AppendLocked(int fd, std::string_view bytes) {
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return false;
  errno = 0;
  bool ok = plat::WriteFull(fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  if (!ok && errno == 0) errno = ENOSPC;   // a write that took nothing
  // A device that cannot be synced (EINVAL) has nothing to force.
  if (ok && ::fdatasync(fd) != 0 && errno != EINVAL) ok = false;
  if (!ok) {
    int why = errno;
    (void)::ftruncate(fd, end);
    errno = why;
  }
  return ok;
}

}  // namespace

bool AppendWhole(const std::string& path, std::string_view bytes) {
  std::lock_guard<std::mutex> turn(g_appending);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, plat::kCallerDataFileMode);
  if (fd < 0) return false;
  bool ok = LockForAppend(fd) && AppendLocked(fd, bytes);
  int why = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = why;
  return ok;
}

}  // namespace dbp
