/*
 * Moves whole buffers through descriptors, and opens and copies regular files only. ReadFull and
 * WriteFull pass their system call to Full, which repeats it until the size is met.
 * CopyRegularFile opens both ends with OpenRegularFile and alternates the two until a short read.
 * It returns the error number, 0 for success, where the others return -1 and set errno.
 */
#include "platform/fdio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr std::size_t kCopyBlock = 65536;

// An interrupted call is retried; zero, as at end of file, stops without an error. On failure the
// result is -1, but 'done' still tells the bytes moved.
template <class Transfer>
long Full(std::size_t size, std::size_t* done, Transfer transfer) {
  std::size_t moved = 0;
  long result = 0;
  while (moved < size) {
    ssize_t n = transfer(moved);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = -1;
    if (n <= 0) break;
    moved += std::size_t(n);
  }
  if (done) *done = moved;
  return result < 0 ? -1 : long(moved);
}

}  // namespace

long ReadFull(int fd, void* buffer, std::size_t size, std::size_t* done) {
  char* p = static_cast<char*>(buffer);
  return Full(size, done, [&](std::size_t at) { return ::read(fd, p + at, size - at); });
}

long WriteFull(int fd, const void* buffer, std::size_t size, std::size_t* done) {
  const char* p = static_cast<const char*>(buffer);
  return Full(size, done, [&](std::size_t at) { return ::write(fd, p + at, size - at); });
}

int OpenRegularFile(const std::string& path, int flags, unsigned mode) {
  struct stat st;
  // A look before the open, since opening a device can have effects of its own; the fstat below
  // covers a path changed in between.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return errno = EACCES, -1;
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(mode));
  if (fd < 0) {
    // A pipe without a reader, or a folder opened for writing.
    if (errno == ENXIO || errno == EISDIR) errno = EACCES;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
      ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return errno = EACCES, -1;
  }
  return fd;
}

int CopyRegularFile(const std::string& from, const std::string& to, bool replace) {
  const int in = OpenRegularFile(from, O_RDONLY);
  if (in < 0) return errno;
  struct stat source, target;
  const int flags = O_WRONLY | O_CREAT | (replace ? 0 : O_EXCL);
  int out = ::fstat(in, &source) == 0 ? OpenRegularFile(to, flags, source.st_mode & 07777) : -1;
  int err = out < 0 ? errno : 0;
  if (!err && ::fstat(out, &target) != 0) err = errno;
  if (!err && source.st_dev == target.st_dev && source.st_ino == target.st_ino) err = EEXIST;
  // Truncated after the identity check, as O_TRUNC at the open would empty a file copied onto
  // itself.
  if (!err && ::ftruncate(out, 0) != 0) err = errno;
  char buffer[kCopyBlock];
  while (!err) {
    const long n = ReadFull(in, buffer, sizeof buffer);
    if (n < 0) {
      err = errno;
      break;
    }
    // A short write that reports no error leaves errno at 0, which then becomes EIO.
    errno = 0;
    if (n > 0 && WriteFull(out, buffer, std::size_t(n)) != n) err = errno ? errno : EIO;
    if (n < long(sizeof buffer)) break;
  }
  if (out >= 0 && ::close(out) != 0 && !err) err = errno;
  ::close(in);
  return err;
}

}  // namespace plat
