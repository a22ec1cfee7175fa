#include "dbf_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace {

int set_lock(int fd, short type, std::int64_t off, std::int64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return kLockConflict;
  return errno ? errno : 1;
}

}  // namespace

int range_lock(int fd, std::int64_t off, std::int64_t len) { return set_lock(fd, F_WRLCK, off, len); }
int range_unlock(int fd, std::int64_t off, std::int64_t len) { return set_lock(fd, F_UNLCK, off, len); }
