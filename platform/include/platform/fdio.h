// Reads and writes of whole buffers on a file descriptor, for the readers of
// binary files that keep one open. A signal that interrupts a transfer and a
// short transfer are retried.
#pragma once
#include <cstddef>

namespace plat {

// Bytes read: all of 'size', fewer only at the end of the file; -1 (errno
// set) on an error. '*done' (when given) counts the bytes read either way.
long ReadFull(int fd, void* buffer, std::size_t size, std::size_t* done = nullptr);
// Bytes written: all of 'size', fewer when a write takes nothing; -1 (errno
// set) on an error. '*done' (when given) counts the bytes written either way.
long WriteFull(int fd, const void* buffer, std::size_t size, std::size_t* done = nullptr);

}  // namespace plat
