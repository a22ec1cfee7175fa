// The voice library's file functions: the run-time library's file calls
// with its open flags (O_BINARY and the rest), its lock modes and its error
// numbers, over this system's descriptors. A handle is a descriptor; plays
// and records read and write the same handles.
#pragma once
#include <cstdint>

#include "vendor/voice.h"

namespace simboard::fileio {

// The run-time library's open flags, lock modes and error numbers.
constexpr int kRdOnly = 0x0000, kWrOnly = 0x0001, kRdWr = 0x0002, kAppend = 0x0008, kCreat = 0x0100,
              kTrunc = 0x0200, kExcl = 0x0400;
constexpr int kLockUnlock = 0, kLockWait = 1, kLockNoWait = 2, kLockReadWait = 3, kLockReadNoWait = 4;
constexpr int kErrAccess = 13, kErrDeadlock = 36;

int Open(const char* path, int flags, int pmode);
int Close(int fd);
long Read(int fd, void* buffer, unsigned long count);
long Write(int fd, const void* buffer, unsigned long count);
long Seek(int fd, long offset, int whence);
long Tell(int fd);
long Length(int fd);
int ChangeSize(int fd, long size);
int Commit(int fd);
int Dup(int fd);
int Dup2(int from, int to);
int Locking(int fd, int mode, long bytes);
int Stat(const char* path, DX_STAT* out);
int FStat(int fd, DX_STAT* out);
int IsATty(int fd);
int Umask(int mode);
// The error number of the calling thread's last failed file call.
int LastErrno();

}  // namespace simboard::fileio
