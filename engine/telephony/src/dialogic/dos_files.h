// The board builtins' file calls: wide paths, DOS open-mode bytes, and minus
// a DOS error code on failure. With the voice library loaded they go through
// its file functions, so that its play and record operations can take the
// handles (the names in the ANSI code page); without it, through the C run
// time. Only a regular file is opened, without ever waiting on a FIFO or
// device. Engine thread.
#pragma once

// A run-time error number (the C run time's numbering) as a DOS error code.
int errno_to_dos(int err);

// A handle (0 or more) or minus a DOS error code; -100 when the call failed
// without an error number. An access of 3 or a sharing field other than
// deny all, write, read or none gives -13.
int io_open(const char16_t* path, int mode);
// Creates or empties the file; only the access bits of 'mode' count.
int io_creat(const char16_t* path, int mode);
int io_close(int fd);
int io_read(int fd, void* buffer, unsigned count);
int io_write(int fd, const void* buffer, unsigned count);
long io_lseek(int fd, long offset, int origin);
// Seeks to 'offset', then locks (one attempt) or unlocks 'length' bytes;
// -33 when another holder has the range.
int io_locking(int fd, long offset, long length, bool lock);
// Cuts or extends the file at its current position.
int io_chsize(int fd);
int io_commit(int fd);
int io_unlink(const char16_t* path);
// Whether the file exists; asks no library, so a missing file traces nothing.
bool io_exists(const char16_t* path);
int io_rename(const char16_t* from, const char16_t* to);

// The functions one route calls. Files are opened by the C run time on both
// routes; 'adopt' gives the route's handle for the opened descriptor.
struct IoRoute {
  const char* name;
  int (*adopt)(int fd, int flags);
  int (*close)(int fd);
  int (*read)(int fd, void* buffer, unsigned count);
  int (*write)(int fd, void* buffer, unsigned count);
  long (*seek)(int fd, long offset, int origin);
  int (*locking)(int fd, int mode, long bytes);
  int (*chsize)(int fd, long size);
  int (*commit)(int fd);
  int (*error)();
};
const IoRoute& io_voice_route();
const IoRoute& io_crt_route();
// Null: the route follows the voice library's presence (the default).
void io_force_route(const IoRoute* route);
