/*
 * Opens a file by name and hands its descriptor to the voice library, closing it and keeping the
 * first errno if the library refuses.
 */
#include "r4boardfile.h"

#include <cerrno>

#include "platform/crtfile.h"
#include "vendor/voice.h"

namespace crt = plat::crt;

int OpenBoardFile(const char* name, int flags) {
  const int fd = crt::SOpen(name, flags, crt::kDenyNone, crt::kPermRead | crt::kPermWrite);
  if (fd < 0) return -1;
  const int handle = dx_fileopen_osfhandle(fd, (flags & crt::kAccessMask) | crt::kBinary);
  if (handle < 0) {
    const int err = errno;
    crt::Close(fd);
    errno = err;
  }
  return handle;
}
