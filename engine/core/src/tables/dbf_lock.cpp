/*
 * Takes and releases byte-range locks with fcntl, all through set_lock. A busy range gives
 * kLockConflict and other failures a positive errno, so callers can tell them apart. Only
 * range_wait_shared waits.
 */
#include "dbf_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace {

int set_lock(int fd, short type, std::int64_t off, std::int64_t len, int command = F_OFD_SETLK) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = len;
  int r;
  // A signal can end the wait early, so a waiting call is made again.
  while ((r = fcntl(fd, command, &fl)) != 0 && errno == EINTR && command == F_OFD_SETLKW) {
  }
  if (r == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return kLockConflict;
  return errno ? errno : 1;
}

}  // namespace

int range_lock(int fd, std::int64_t off, std::int64_t len) { return set_lock(fd, F_WRLCK, off, len); }
int range_unlock(int fd, std::int64_t off, std::int64_t len) { return set_lock(fd, F_UNLCK, off, len); }
int open_lock(int fd, bool denyWriters) { return set_lock(fd, denyWriters ? F_WRLCK : F_RDLCK, kOpenLockOffset, 1); }
int range_wait_shared(int fd, std::int64_t off, std::int64_t len) {
  return set_lock(fd, F_RDLCK, off, len, F_OFD_SETLKW);
}
