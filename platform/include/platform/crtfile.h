// File calls in the shape of the C run time the board libraries were written
// against: DOS open flags and sharing modes, byte-range locking from the
// current position, and error numbers in that run time's numbering (EDEADLOCK
// is 36 there, not this system's 35). Paths are UTF-8 and may be written the
// Windows way; they are resolved as every other path of the system is. Only
// a regular file opens: a FIFO, device or folder is refused with EACCES and
// never waited on (fdio.h: OpenRegularFile).
#pragma once

namespace plat::crt {

// Open flags.
constexpr int kRdOnly = 0x0000, kWrOnly = 0x0001, kRdWr = 0x0002, kAccessMask = 0x0003, kAppend = 0x0008,
              kCreat = 0x0100, kTrunc = 0x0200, kExcl = 0x0400, kBinary = 0x8000;
// Sharing modes: what other openers of the file are denied.
constexpr int kDenyAll = 0x10, kDenyWrite = 0x20, kDenyRead = 0x30, kDenyNone = 0x40;
// Permission of a created file.
constexpr int kPermRead = 0x100, kPermWrite = 0x80;
// Locking modes.
constexpr int kUnlock = 0, kLockNoWait = 2;
// Error numbers of that run time that differ from this system's.
constexpr int kEAcces = 13, kEDeadlock = 36;

int SOpen(const char* path, int flags, int share, int pmode);
int Close(int fd);
int Read(int fd, void* buffer, unsigned count);
int Write(int fd, const void* buffer, unsigned count);
long Seek(int fd, long offset, int origin);
// Locks (kLockNoWait: one attempt) or unlocks 'bytes' from the current position.
int Locking(int fd, int mode, long bytes);
int ChSize(int fd, long size);
int Commit(int fd);
int Unlink(const char* path);
int Rename(const char* from, const char* to);
// The error number of this thread's last failed call above.
int LastErrno();
// This system's errno in that run time's numbering.
int FromErrno(int err);

}  // namespace plat::crt
