#include "platform/fdio.h"

#include <cerrno>
#include <unistd.h>

namespace plat {

namespace {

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

}  // namespace plat
