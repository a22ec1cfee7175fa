// File calls in the run-time library's shape. This is the simulated voice
// library's own run-time layer, so it sits directly on the descriptors.
#include "voice/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/crtfile.h"
#include "platform/path.h"

namespace simboard::fileio {
namespace {

thread_local int t_errno = 0;

// This system's errno as the run-time library numbers it; a lock refused
// at once reads as access denied there.
int Crt(int e) { return e == EAGAIN ? kErrAccess : plat::crt::FromErrno(e); }

template <class T>
T Fail(T value) {
  t_errno = Crt(errno);
  return value;
}

void Fill(const struct stat& st, DX_STAT* out) {
  *out = DX_STAT{};
  out->st_dev = static_cast<uint32_t>(st.st_dev);
  out->st_ino = static_cast<uint16_t>(st.st_ino);
  out->st_mode = static_cast<uint16_t>(st.st_mode);
  out->st_nlink = static_cast<int16_t>(st.st_nlink);
  out->st_gid = static_cast<int16_t>(st.st_gid);
  out->st_rdev = static_cast<uint32_t>(st.st_rdev);
  out->st_size = static_cast<long>(st.st_size);
  out->st_atime_s = st.st_atime;
  out->st_mtime_s = st.st_mtime;
  out->st_ctime_s = st.st_ctime;
}

int LockRange(int fd, int mode, long bytes) {
  struct flock fl {};
  fl.l_type = mode == kLockUnlock ? F_UNLCK : (mode == kLockReadWait || mode == kLockReadNoWait) ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_CUR;
  fl.l_len = bytes;
  bool wait = mode == kLockWait || mode == kLockReadWait;
  // A waiting lock tries ten times, a second apart, as the run-time library does.
  for (int attempt = 0;; ++attempt) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return Fail(-1);
    if (!wait) return t_errno = kErrAccess, -1;
    if (attempt == 9) return t_errno = kErrDeadlock, -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // namespace

int Open(const char* path, int flags, int pmode) {
  if (!path) return t_errno = EINVAL, -1;
  int access = flags & 3;
  if (access == 3) return t_errno = EINVAL, -1;
  int f = O_CLOEXEC | (access == kWrOnly ? O_WRONLY : access == kRdWr ? O_RDWR : O_RDONLY);
  if (flags & kAppend) f |= O_APPEND;
  if (flags & kCreat) f |= O_CREAT;
  if (flags & kTrunc) f |= O_TRUNC;
  if (flags & kExcl) f |= O_EXCL;
  std::string resolved = flags & kCreat ? plat::ResolveForCreate(path) : plat::ResolvePath(path);
  if (resolved.empty()) resolved = plat::NormalizeSeparators(path);
  // Read and write permission bits of the run-time library (0x100, 0x80),
  // for the owner, and reading for the group: what is recorded here is a
  // caller's voice, never for other users.
  mode_t mode = (pmode & 0x100 ? 0440 : 0) | (pmode & 0x80 ? 0200 : 0);
  int fd = open(resolved.c_str(), f, mode ? mode : plat::kCallerDataFileMode);
  return fd < 0 ? Fail(-1) : fd;
}

int Close(int fd) { return close(fd) == 0 ? 0 : Fail(-1); }

long Read(int fd, void* buffer, unsigned long count) {
  ssize_t n = read(fd, buffer, count);
  return n < 0 ? Fail(-1L) : static_cast<long>(n);
}

long Write(int fd, const void* buffer, unsigned long count) {
  ssize_t n = write(fd, buffer, count);
  return n < 0 ? Fail(-1L) : static_cast<long>(n);
}

long Seek(int fd, long offset, int whence) {
  off_t r = lseek(fd, offset, whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET);
  return r < 0 ? Fail(-1L) : static_cast<long>(r);
}

long Tell(int fd) { return Seek(fd, 0, 1); }

long Length(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : Fail(-1L);
}

int ChangeSize(int fd, long size) { return ftruncate(fd, size) == 0 ? 0 : Fail(-1); }
int Commit(int fd) { return fsync(fd) == 0 ? 0 : Fail(-1); }

int Dup(int fd) {
  int r = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return r < 0 ? Fail(-1) : r;
}

int Dup2(int from, int to) { return dup3(from, to, O_CLOEXEC) < 0 ? Fail(-1) : 0; }

int Locking(int fd, int mode, long bytes) {
  if (mode < kLockUnlock || mode > kLockReadNoWait || bytes < 0) return t_errno = EINVAL, -1;
  return LockRange(fd, mode, bytes);
}

int Stat(const char* path, DX_STAT* out) {
  struct stat st;
  std::string resolved = path ? plat::ResolvePath(path) : std::string();
  if (resolved.empty() || !out) return t_errno = ENOENT, -1;
  if (stat(resolved.c_str(), &st) != 0) return Fail(-1);
  Fill(st, out);
  return 0;
}

int FStat(int fd, DX_STAT* out) {
  struct stat st;
  if (!out) return t_errno = EINVAL, -1;
  if (fstat(fd, &st) != 0) return Fail(-1);
  Fill(st, out);
  return 0;
}

int IsATty(int fd) { return isatty(fd) ? 1 : 0; }
int Umask(int mode) { return static_cast<int>(umask(static_cast<mode_t>(mode))); }
int LastErrno() { return t_errno; }

}  // namespace simboard::fileio
