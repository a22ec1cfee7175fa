// Reads and writes of whole buffers on a file descriptor, for the readers of
// binary files that keep one open. A signal that interrupts a transfer and a
// short transfer are retried. Opening a file that must be a regular one.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// Bytes read: all of 'size', fewer only at the end of the file; -1 (errno
// set) on an error. '*done' (when given) counts the bytes read either way.
long ReadFull(int fd, void* buffer, std::size_t size, std::size_t* done = nullptr);
// Bytes written: all of 'size', fewer when a write takes nothing; -1 (errno
// set) on an error. '*done' (when given) counts the bytes written either way.
long WriteFull(int fd, const void* buffer, std::size_t size, std::size_t* done = nullptr);

// Opens a regular file with open(2)'s 'flags' (O_CLOEXEC added), creating it
// with 'mode' when O_CREAT asks. A FIFO, device, socket or folder is refused
// with EACCES and never waited on: the name is looked at first, and the
// opening itself does not block (a name swapped for such a file meanwhile
// is closed again). The descriptor blocks as usual. -1 with errno set.
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0666);

// Copies a regular file over another, made when missing with the source's
// mode; both are opened as OpenRegularFile opens them, so neither end is
// ever waited on. A file copied onto itself is refused (EEXIST) before
// anything of it is cut. With 'replace' false an existing target is never
// touched (EEXIST), however late it appeared. 0, or the errno of the failure.
int CopyRegularFile(const std::string& from, const std::string& to, bool replace = true);

}  // namespace plat
