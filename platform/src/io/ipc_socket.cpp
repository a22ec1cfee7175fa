// Names, binding and peer checks shared by pipes and mailslots.
#include "ipc_socket.h"

#include "platform/path.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {
namespace {

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  // The path needs room for its terminating zero, so a length equal to the array is already too
  // long.
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

// Traced on "\\.\pipe\foo": the two leading separators go, "." is the server, "pipe" is compared
// with 'kind', and "foo" is returned. Either slash works as a separator.
std::string IpcLocalName(std::string_view name, std::string_view kind) {
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  if (name.size() < 2 || !sep(name[0]) || !sep(name[1])) return {};
  name.remove_prefix(2);
  std::size_t end = name.find_first_of("\\/");
  if (end == std::string_view::npos) return {};
  std::string_view server = name.substr(0, end);
  // Names on another server get the same empty result as malformed ones; these sockets are local.
  if (server != "." && server != "*") return {};
  name.remove_prefix(end + 1);
  end = name.find_first_of("\\/");
  if (end == std::string_view::npos || !IEquals(name.substr(0, end), kind)) return {};
  // The rest is not split further, so "a\b" comes back whole and is refused by IpcSocketPath.
  return std::string(name.substr(end + 1));
}

std::string IpcSocketPath(std::string_view kind, const std::string& local) {
  // The name becomes one file name inside the kind's directory; a separator or ".." would lead out
  // of it.
  if (local.empty() || local == "." || local == ".." || local.find('/') != std::string::npos ||
      local.find('\\') != std::string::npos)
    return {};
  std::string dir = JoinPath(RuntimeDir(), kind);
  mkdir(dir.c_str(), 0700);   // a failure shows in the bind or connect
  std::string path = JoinPath(dir, local);
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
  return path;
}

int ClaimName(std::string_view kind, const std::string& local, const std::string& socketPath) {
  // Lock files stay behind: removing one could let two processes lock
  // different files for one name.
  std::string dir = JoinPath(RuntimeDir(), std::string(kind) + "-locks");
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int fd = open(JoinPath(dir, local).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The lock belongs to this one opening of the file, so a second claim fails even within the same
  // process. LOCK_NB makes it fail at once with EWOULDBLOCK instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  // Done only with the lock held: a socket file found now has no living holder, and left in place
  // it would make the bind fail.
  unlink(socketPath.c_str());
  return fd;
}

int BindUnix(int type, const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The mask keeps the socket private from the moment it exists.
  mode_t old = umask(0177);
  // With the mask 0177 the socket file gets at most 0600, owner read and write.
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (rc != 0 || chmod(path.c_str(), 0600) != 0) {
    // close may change errno, and callers choose their error code from it.
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

int ConnectUnix(int type, const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

bool UidAllowed(unsigned uid) { return uid == 0 || uid == geteuid(); }

// The kernel supplies the peer's user, so the peer cannot state a false one. If it cannot be read,
// the peer is refused.
bool PeerAllowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return UidAllowed(cred.uid);
}

long RecvWithSender(int fd, void* buffer, unsigned long size, int flags, bool* allowed) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  iovec iov{buffer, size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = recvmsg(fd, &msg, flags);
  *allowed = false;
  // *allowed stays false unless a credentials record is found, so a failed receive or a datagram
  // without one counts as not allowed.
  for (cmsghdr* c = n >= 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
      ucred cred;
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      *allowed = UidAllowed(cred.uid);
    }
  }
  return n;
}

}  // namespace plat
