// TCP sockets over the POSIX calls; the error of a failed call is left in
// errno (the library keeps no thread-local state of its own, so it can be
// loaded late into threads that already run).
#include "net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {
namespace {

// Closes fd without losing the error that made the caller give up.
void close_keeping_error(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

sockaddr_in make_address(std::uint32_t addr, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(addr);
  a.sin_port = htons(port);
  return a;
}

bool set_option(int fd, int level, int name, int value) {
  return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// poll also reports errors and hang-ups unasked, so 1 means that the next call on fd will not
// block, not that it will succeed.
int wait_for(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int n;
  do n = poll(&p, 1, timeoutMs);
  while (n < 0 && errno == EINTR);
  return n;
}

int tcp_socket() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  return fd;
}

}  // namespace

int LastError() { return errno; }
std::string ErrorText(int err) { return std::strerror(err); }
// EINPROGRESS is included so that a connect still under way counts as pending, not as failed.
bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINPROGRESS; }

bool ParseIPv4(std::string_view text, std::uint32_t* addr) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    unsigned part = 0;
    // Three digits at most keep part from overflowing. In "1000.0.0.1" the loop stops after 100,
    // and the dot test below then meets a 0 and fails. Leading zeros stay decimal: "010" is 10.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      part = part * 10 + static_cast<unsigned>(text[i++] - '0');
      ++digits;
    }
    if (digits == 0 || part > 255) return false;
    value = value << 8 | part;
    if (++parts < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  // Text after the fourth part, as in "1.2.3.4.5" or a trailing blank, is refused here.
  if (i != text.size()) return false;
  *addr = value;
  return true;
}

std::string FormatIPv4(std::uint32_t addr) {
  return std::to_string(addr >> 24) + "." + std::to_string(addr >> 16 & 255) + "." +
         std::to_string(addr >> 8 & 255) + "." + std::to_string(addr & 255);
}

int TcpListen(std::uint32_t addr, std::uint16_t port, int backlog) {
  int fd = tcp_socket();
  if (fd < 0) return -1;
  sockaddr_in a = make_address(addr, port);
  // SO_REUSEADDR has to be set before bind to have effect: it lets a restarted service take its
  // port again while old connections linger in TIME_WAIT.
  if (!set_option(fd, SOL_SOCKET, SO_REUSEADDR, 1) ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
    close_keeping_error(fd);
    return -1;
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  return ntohs(a.sin_port);
}

int TcpAccept(int listener, std::string* peer) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // On Linux an accepted socket does not inherit the listener's non-blocking and close-on-exec
  // flags, so they are asked for here.
  int fd = accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (peer) *peer = FormatIPv4(ntohl(a.sin_addr.s_addr));
  return fd;
}

int TcpConnectStart(std::uint32_t addr, std::uint16_t port) {
  int fd = tcp_socket();
  if (fd < 0) return -1;
  sockaddr_in a = make_address(addr, port);
  // EINPROGRESS is the normal case for a non-blocking socket. A connect that finishes at once is
  // returned the same way, and TcpConnectWait then finds it writable.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close_keeping_error(fd);
    return -1;
  }
  return fd;
}

// On every result fd stays open and belongs to the caller; after TimedOut the connect is still
// under way and can be waited for again.
ConnectResult TcpConnectWait(int fd, int timeoutMs) {
  int n = wait_for(fd, POLLOUT, timeoutMs);
  if (n < 0) return ConnectResult::Failed;
  if (n == 0) return ConnectResult::TimedOut;
  int err = 0;
  socklen_t len = sizeof err;
  // Writable only says that the connect has ended; SO_ERROR holds its outcome, and reading it
  // clears it, so the value is kept in err.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err == 0) return ConnectResult::Connected;
  // Hands the outcome to LastError, since getsockopt itself succeeded and left errno alone.
  errno = err;
  return err == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed;
}

bool SetBlocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return fcntl(fd, F_SETFL, flags) == 0;
}

bool SetLingerZero(int fd) {
  // Linger on with zero seconds: close drops unsent data and sends a reset.
  linger l{1, 0};
  return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0;
}

bool SetKeepAlive(int fd, int idleSeconds) {
  // TCP_KEEPIDLE refuses values below 1, so zero or less becomes one second.
  return set_option(fd, SOL_SOCKET, SO_KEEPALIVE, 1) &&
         set_option(fd, IPPROTO_TCP, TCP_KEEPIDLE, idleSeconds > 0 ? idleSeconds : 1);
}

bool SetNoDelay(int fd) { return set_option(fd, IPPROTO_TCP, TCP_NODELAY, 1); }

// Linux doubles the value for its own bookkeeping and caps it at a system limit.
bool SetSendBuffer(int fd, int bytes) { return set_option(fd, SOL_SOCKET, SO_SNDBUF, bytes); }

long Send(int fd, const void* data, std::size_t size) {
  long n;
  // With MSG_NOSIGNAL a closed peer gives EPIPE instead of a signal. The count may be less than
  // size, and the caller sends the rest.
  do n = ::send(fd, data, size, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

long SendPieces(int fd, const std::string_view* pieces, std::size_t count) {
  iovec iov[kMostPieces];
  std::size_t used = 0;
  // Empty pieces take no slot: "", "abc", "de" fill two. The cast is needed because iovec has no
  // const form; sendmsg only reads the bytes. The count returned may end in the middle of a piece.
  for (std::size_t i = 0; i < count && used < kMostPieces; ++i)
    if (!pieces[i].empty()) iov[used++] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
  msghdr m{};
  m.msg_iov = iov;
  m.msg_iovlen = used;
  long n;
  do n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

long Receive(int fd, void* buffer, std::size_t size) {
  long n;
  do n = ::recv(fd, buffer, size, 0);
  while (n < 0 && errno == EINTR);
  return n;
}

int WaitWritable(int fd, int timeoutMs) { return wait_for(fd, POLLOUT, timeoutMs); }
int WaitReadable(int fd, int timeoutMs) { return wait_for(fd, POLLIN, timeoutMs); }

// Ends only the sending half: the peer reads an end of stream, while Receive still works here.
bool ShutdownSend(int fd) { return ::shutdown(fd, SHUT_WR) == 0; }
bool Close(int fd) { return ::close(fd) == 0; }

}  // namespace net
