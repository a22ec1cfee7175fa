// One log server per user at a time: a lock file in the runtime folder,
// taken before the log is opened, so a second server never empties the log
// of the first.
#pragma once

class ServerLock {
 public:
  ServerLock() = default;
  ~ServerLock();
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;

  // True once this process holds the lock. A server that is still ending
  // (its pipe gone, its lock not yet) is waited for a few seconds; a server
  // that serves the pipe makes this false at once.
  bool Acquire();

 private:
  int fd_ = -1;
};
