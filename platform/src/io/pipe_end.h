// One end of a named-pipe connection: the reading, writing and peeking that
// client and server instances share.
#pragma once
#include "io_object.h"
#include "platform/pipe.h"

#include <atomic>
#include <mutex>
#include <string>

class PipeEnd : public IoObject {
 public:
  PipeEnd(bool messagePipe, bool readMessages, bool canRead, bool canWrite);
  ~PipeEnd() override;
  bool Read(void* buffer, DWORD size, DWORD* read) override;
  bool Write(const void* buffer, DWORD size, DWORD* written) override;
  bool Flush() override;
  int Fd() const override { return fd_; }
  int PollFd() const override { return fd_; }

  bool Peek(void* buffer, DWORD size, DWORD* read, DWORD* available, DWORD* left) override;
  bool SetReadMode(bool messages);
  bool MessagePipe() const { return message_; }
  // PIPE_NOWAIT: a read with nothing waiting fails with ERROR_NO_DATA; a
  // message that does not fit the peer's queue is not sent (written 0).
  void SetNoWait(bool noWait) { noWait_ = noWait; }
  bool NoWait() const { return noWait_; }

 protected:
  void Attach(int fd);
  void Detach();
  // The error of I/O without a connection.
  virtual DWORD NotConnectedError() const { return ERROR_PIPE_NOT_CONNECTED; }

 private:
  bool FillMessage();
  bool SendAll(const char* data, DWORD size, DWORD* written);
  std::size_t Pending() const { return pending_.size() - taken_; }

  const bool message_;
  const bool canRead_, canWrite_;
  bool noWait_ = false;
  std::atomic<int> fd_{-1};
  std::atomic<bool> readMessages_;
  std::mutex readLock_, writeLock_;
  std::string pending_;      // rest of the message being read
  std::size_t taken_ = 0;
};
