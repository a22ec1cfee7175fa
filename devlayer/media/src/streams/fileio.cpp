// Descriptor I/O shared by the file streams.
#include "fileio.h"
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/error.h"
#include "platform/fdio.h"

namespace fileio {

// Thin layer over the descriptor calls that turns a failure into -1 and copies errno into the
// platform's last error, where the file streams' error reports find it.
long ReadAll(int fd, void* buffer, long count) {
  const long n = plat::ReadFull(fd, buffer, static_cast<size_t>(count));
  if (n < 0) plat::SetLastErrorFromErrno();
  return n;
}

long WriteAll(int fd, const void* buffer, long count) {
  // A short write counts as failure, and -1 does not tell how many bytes reached the file.
  if (plat::WriteFull(fd, buffer, static_cast<size_t>(count)) == count) return count;
  plat::SetLastErrorFromErrno();
  return -1;
}

long Seek(int fd, long offset, int whence) {
  const off_t pos = ::lseek(fd, offset, whence);
  if (pos < 0) return plat::SetLastErrorFromErrno(), -1;
  return static_cast<long>(pos);
}

// Asks the descriptor for its size, so the file position does not move.
long Size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return plat::SetLastErrorFromErrno(), -1;
  return static_cast<long>(st.st_size);
}

}  // namespace fileio
