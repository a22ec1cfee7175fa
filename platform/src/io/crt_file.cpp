/*
 * Gives C runtime style file calls over POSIX descriptors. SOpen resolves the path, opens it and
 * takes the sharing lock; the descriptor it returns then serves the other calls until Close.
 * Failures pass through fail, which stores the translated error for the calling thread and returns
 * -1, and LastErrno reads it back. Success does not reset that error, so it means something only
 * after a failed call.
 */
#include "platform/crtfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fdio.h"
#include "platform/path.h"

namespace plat::crt {
namespace {

thread_local int t_errno = 0;

// The default argument is evaluated at each call, so a bare fail() must come before anything else
// that could change errno.
int fail(int err = errno) {
  t_errno = FromErrno(err);
  return -1;
}

// kTrunc is not translated: O_TRUNC would empty the file before SOpen knows whether its lock is
// granted.
int posix_flags(int flags) {
  int access = flags & kAccessMask;
  int f = access == kWrOnly ? O_WRONLY : access == kRdWr ? O_RDWR : O_RDONLY;
  if (flags & kAppend) f |= O_APPEND;
  if (flags & kCreat) f |= O_CREAT;
  if (flags & kExcl) f |= O_EXCL;
  return f;
}

// Sharing is kept with whole-file locks: a file opened denying everything
// holds it alone; every other opening shares it with the others.
int share_lock(int share) { return share == kDenyAll ? LOCK_EX : LOCK_SH; }

}  // namespace

// Only the codes listed get another number, such as ENOTEMPTY, which becomes 41; the rest pass
// through unchanged.
int FromErrno(int err) {
  switch (err) {
    case EDEADLK: return kEDeadlock;
    case ENAMETOOLONG: return 38;
    case ENOLCK: return 39;
    case ENOSYS: return 40;
    case ENOTEMPTY: return 41;
    case EILSEQ: return 42;
    default: return err;
  }
}

int SOpen(const char* path, int flags, int share, int pmode) {
  // Both access bits together name no mode, and posix_flags would quietly take them for read-only.
  if (!path || (flags & kAccessMask) == 3) return fail(EINVAL);
  std::string resolved = flags & kCreat ? ResolveForCreate(path) : ResolvePath(path);
  if (resolved.empty()) return fail(ENOENT);
  unsigned mode = (pmode & kPermRead ? 0444 : 0) | (pmode & kPermWrite ? 0222 : 0);
  int fd = OpenRegularFile(resolved, posix_flags(flags), mode);
  if (fd < 0) return fail();
  // The file is emptied only once its sharing mode allows this opener in.
  if (::flock(fd, share_lock(share) | LOCK_NB) != 0 || ((flags & kTrunc) && ::ftruncate(fd, 0) != 0)) {
    // Saved before close, which may set errno itself. A refused lock shows up as EWOULDBLOCK and
    // is reported as a denied access.
    int err = errno == EWOULDBLOCK ? EACCES : errno;
    ::close(fd);
    return fail(err);
  }
  return fd;
}

int Close(int fd) { return ::close(fd) == 0 ? 0 : fail(); }

// May return fewer bytes than asked for, and 0 at the end of the file.
int Read(int fd, void* buffer, unsigned count) {
  ssize_t n = ::read(fd, buffer, count);
  return n < 0 ? fail() : static_cast<int>(n);
}

int Write(int fd, const void* buffer, unsigned count) {
  ssize_t n = ::write(fd, buffer, count);
  return n < 0 ? fail() : static_cast<int>(n);
}

long Seek(int fd, long offset, int origin) {
  off_t at = ::lseek(fd, offset, origin);
  return at < 0 ? fail() : static_cast<long>(at);
}

// Locks belong to the opening, so two handles of one process conflict as
// they do between processes.
int Locking(int fd, int mode, long bytes) {
  if ((mode != kUnlock && mode != kLockNoWait) || bytes < 0) return fail(EINVAL);
  struct flock fl {};
  fl.l_type = mode == kUnlock ? F_UNLCK : F_WRLCK;
  // The range starts at the current position, so callers Seek first: at 100 with 10 bytes it
  // covers 100 to 109. A length of 0 reaches to the end of the file, however far it grows.
  fl.l_whence = SEEK_CUR;
  fl.l_len = bytes;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  return fail(errno == EAGAIN ? EACCES : errno);
}

int ChSize(int fd, long size) { return ::ftruncate(fd, size) == 0 ? 0 : fail(); }

int Commit(int fd) { return ::fsync(fd) == 0 ? 0 : fail(); }

int Unlink(const char* path) {
  // A null path becomes an empty string and so fails with ENOENT, just like a name that does not
  // resolve.
  std::string resolved = path ? ResolvePath(path) : std::string();
  if (resolved.empty()) return fail(ENOENT);
  return ::unlink(resolved.c_str()) == 0 ? 0 : fail();
}

int Rename(const char* from, const char* to) {
  std::string source = from ? ResolvePath(from) : std::string();
  if (source.empty() || !to) return fail(ENOENT);
  // The target need not exist yet, hence ResolveForCreate; an existing file there is replaced.
  return ::rename(source.c_str(), ResolveForCreate(to).c_str()) == 0 ? 0 : fail();
}

int LastErrno() { return t_errno; }

}  // namespace plat::crt
