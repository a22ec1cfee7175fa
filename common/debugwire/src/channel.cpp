// Whole messages over the debugger's socket pair, with SCM_RIGHTS.
#include "debugwire/channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "debugwire/calls.h"

namespace dbgwire {

// Carries whole messages between two processes over a Unix socket pair, optionally with a
// descriptor beside the bytes. SendMessage refuses messages above kMaxCallBytes, and
// ReceiveMessage reports them as Failed. The receiver waits with poll, reads one message, then
// takes charge of the descriptors that came with it, so that each ends up with the caller or
// closed.
bool MakeChannel(int ends[2]) {
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  int room = static_cast<int>(2 * kMaxCallBytes);
  for (int k = 0; k < 2; ++k) {
    setsockopt(ends[k], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(ends[k], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  }
  return true;
}

bool IsChannel(int fd) {
  int type = 0, domain = 0;
  socklen_t n = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &n) != 0) return false;
  n = sizeof domain;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &n) != 0) return false;
  // Both answers are needed: other socket families also offer SOCK_SEQPACKET, and AF_UNIX has
  // stream and datagram sockets too.
  return type == SOCK_SEQPACKET && domain == AF_UNIX;
}

bool SendMessage(int sock, std::span<const std::uint8_t> bytes, int passFd) {
  if (bytes.size() > kMaxCallBytes) return false;
  iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (passFd >= 0) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
  }
  ssize_t n;
  // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would by default
  // end the process.
  do n = sendmsg(sock, &msg, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes.size());
}

namespace {

// Every descriptor that came with a message: the first to 'keep' when
// given, the others closed.
void TakeDescriptors(msghdr& msg, int* keep) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len counts the header too, so that is taken off first: two descriptors leave 8 bytes, 8
    // / 4 = 2.
    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (keep && *keep < 0) *keep = fd;
      else close(fd);
    }
  }
}

}  // namespace

Received ReceiveMessage(int sock, std::vector<std::uint8_t>& out, int timeoutMs, int* fd) {
  if (fd) *fd = -1;
  pollfd p{sock, POLLIN, 0};
  int ready;
  do ready = poll(&p, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready < 0) return Received::Failed;
  if (ready == 0) return Received::TimedOut;
  // One byte above the limit, so that an overlong message shows itself by its length or by
  // MSG_TRUNC instead of passing for one that just fits.
  out.resize(kMaxCallBytes + 1);
  iovec iov{out.data(), out.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  if (n < 0) return errno == ECONNRESET ? Received::Closed : Received::Failed;
  // Done before the checks below, since the descriptors are already open in this process and would
  // leak on an early return.
  TakeDescriptors(msg, fd);
  if (n == 0) return Received::Closed;
  if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || static_cast<std::size_t>(n) > kMaxCallBytes) {
    if (fd && *fd >= 0) {
      close(*fd);
      *fd = -1;
    }
    return Received::Failed;
  }
  out.resize(static_cast<std::size_t>(n));
  return Received::Message;
}

}  // namespace dbgwire
