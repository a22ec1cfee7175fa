/*
 * Appends a script's record to a file under a whole-file lock, and finds the path such a script
 * name means. The append runs in a fixed order of open, lock, write, sync and close, and closing
 * the descriptor is what drops the lock.
 */
#include "script_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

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

constexpr std::chrono::milliseconds kLockRetryEvery{1};

bool TryLockWhole(int fd) {
  struct flock l{};
  // Start and length stay 0 from the braces, which means from the first byte to the end however
  // far the file grows. The lock belongs to this open of the file, so two threads that each open
  // it also exclude each other.
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  int rc;
  while ((rc = ::fcntl(fd, F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

// Retried often: the holder lets go between two appends, and the wait must
// see that moment to get its turn.
bool LockForAppend(int fd, std::chrono::milliseconds wait, const std::function<void()>& waiting) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (bool first = true;; first = false) {
    if (TryLockWhole(fd)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    // Checked after a try, so a wait of 0 still makes one attempt.
    if (std::chrono::steady_clock::now() >= until) return errno = EAGAIN, false;
    if (first && waiting) waiting();
    std::this_thread::sleep_for(kLockRetryEvery);
  }
}

bool AppendLocked(int fd, std::string_view bytes) {
  // Read under the lock, so it is the length to cut back to if the write or the sync fails.
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return false;
  errno = 0;
  bool ok = plat::WriteFull(fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  if (!ok && errno == 0) errno = ENOSPC;   // a write that took nothing
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (!ok) {
    int why = errno;
    (void)::ftruncate(fd, end);
    // The truncation may set errno itself; the caller needs the reason of the first failure.
    errno = why;
  }
  return ok;
}

}  // namespace

bool AppendWhole(const std::string& path, std::string_view bytes, std::chrono::milliseconds wait,
                 const std::function<void()>& waiting) {
  int fd = plat::OpenRegularFile(path, O_WRONLY | O_CREAT, plat::kCallerDataFileMode);
  if (fd < 0) return false;
  bool ok = LockForAppend(fd, wait, waiting) && AppendLocked(fd, bytes);
  int why = errno;
  // A failed close turns success into failure with its own errno; after an earlier failure the
  // older errno is put back.
  if (::close(fd) != 0 && ok) return false;
  errno = why;
  return ok;
}

}  // namespace dbp
