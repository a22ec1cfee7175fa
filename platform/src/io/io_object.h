// Internal base of handles that read and write (pipes, mailslots, files).
#pragma once
#include "kernel_object.h"

struct IoObject : KernelObject {
  // false with the last error set.
  virtual bool Read(void* buffer, DWORD size, DWORD* read) = 0;
  virtual bool Write(const void* buffer, DWORD size, DWORD* written) = 0;
  virtual bool Flush() { return true; }
  // PeekNamedPipe: copies without taking; never blocks.
  virtual bool Peek(void* buffer, DWORD size, DWORD* read, DWORD* available, DWORD* left);
  // The descriptor data moves through, or -1.
  virtual int Fd() const { return -1; }
  // Signalled while PollFd() polls readable (or hung up).
  DWORD TryAcquire() override;
};

namespace plat {
// Polls 'fd' for input; false on timeout (ms < 0: forever).
bool PollIn(int fd, int ms);
}  // namespace plat
