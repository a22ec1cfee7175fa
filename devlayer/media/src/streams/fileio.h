// Whole reads and writes on a file descriptor (the platform's, with the last
// error set from errno on failure), seeks and sizes.
#pragma once
#include <cstddef>
#include <sys/types.h>

namespace fileio {

// Bytes read (fewer at end of file), or -1.
long ReadAll(int fd, void* buffer, long count);
// Bytes written (all of count), or -1.
long WriteAll(int fd, const void* buffer, long count);
// New position, or -1.
long Seek(int fd, long offset, int whence);
// Size of the file, or -1.
long Size(int fd);

}  // namespace fileio
