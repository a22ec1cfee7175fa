#include "kdm_channel.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

namespace dbgengine {

namespace {

std::mutex g_lock;
int g_fd = -1;

// Writes all bytes with SIGPIPE held back from this thread; a SIGPIPE the
// write raised is taken off again, so a host that does not ignore it lives.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  bool ok = true;
  while (n > 0) {
    ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      ok = false;
      if (errno == EPIPE) {
        timespec none{0, 0};
        sigtimedwait(&pipe, nullptr, &none);
      }
      break;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void CloseLocked() {
  if (g_fd >= 0) close(g_fd);
  g_fd = -1;
}

}  // namespace

void OpenChannel(int fd) {
  std::lock_guard g(g_lock);
  CloseLocked();
  g_fd = fd;
}

void CloseChannel() {
  std::lock_guard g(g_lock);
  CloseLocked();
}

bool ChannelOpen() {
  std::lock_guard g(g_lock);
  return g_fd >= 0;
}

void SendMessage(const std::vector<std::uint8_t>& message) {
  std::lock_guard g(g_lock);
  if (g_fd >= 0 && !WriteAll(g_fd, message.data(), message.size())) CloseLocked();
}

}  // namespace dbgengine
