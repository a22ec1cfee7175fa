/*
 * Holds an exclusive flock for as long as the lock file's descriptor stays open, so a successful
 * Acquire keeps fd_ and the destructor's close gives the lock up.
 */
#include "server_lock.h"

#include "logsvc/log_protocol.h"
#include "platform/path.h"
#include "platform/pipe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr char kLockName[] = "logsvc.lock";
// At 50 ms a look, 100 tries wait about 5 seconds at most.
constexpr int kEndingTries = 100;
constexpr DWORD kPipeLookMs = 50;
}  // namespace

ServerLock::~ServerLock() {
  if (fd_ >= 0) close(fd_);
}

bool ServerLock::Acquire() {
  std::string path = plat::RuntimePath(kLockName);
  if (path.empty()) return false;
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  for (int i = 0; i < kEndingTries; ++i) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (WaitNamedPipe(logpipe::kPipeName, kPipeLookMs)) break;
  }
  close(fd_);
  fd_ = -1;
  return false;
}
