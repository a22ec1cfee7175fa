/*
 * Swaps in the client mailslot that a registration names and sends it each message as one write.
 * The new handle is opened, checked for its owner and made non-blocking before the lock is taken,
 * so a refused name leaves the earlier receiver in place. The three reply builders fill a
 * RoutingReply and hand its bytes to Write, which takes the same lock as the swap.
 */
#include "receiver.h"

#include "icrsvc/routing_protocol.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/mailslot.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The socket behind an opened mailslot must be this user's.
bool OwnMailslot(HANDLE slot) {
  int fd = plat::HandleFd(slot);
  sockaddr_un addr{};
  socklen_t len = sizeof addr;
  // A socket without a peer, or a peer without a path name, fails here, so lstat below has a path
  // to look at.
  if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sun_path[0] == '\0')
    return false;
  struct stat st;
  // lstat does not follow symbolic links, so a link at this path fails the socket test.
  return lstat(addr.sun_path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

Receiver::~Receiver() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool Receiver::Register(const std::string& name) {
  // Only a mailslot: a FIFO, a device or a file named here is never opened.
  HANDLE h = plat::OpenMailslot(name.c_str());
  if (h == INVALID_HANDLE_VALUE) {
    refusals_.Print("@E Unable to open mailslot %s\n", name.c_str());
    return false;
  }
  if (!OwnMailslot(h)) {
    CloseHandle(h);
    refusals_.Print("@E mailslot %s belongs to another user, registration refused\n", name.c_str());
    return false;
  }
  int fd = plat::HandleFd(h);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::lock_guard lock(lock_);
  // Closed under the lock, so no Write is using the old handle at that moment.
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = h;
  return true;
}

void Receiver::Write(const std::uint8_t* bytes, std::size_t size) {
  std::lock_guard lock(lock_);
  if (handle_ == INVALID_HANDLE_VALUE) {
    log_.Print("@X NO RECEIVER\n");
    return;
  }
  DWORD written = 0;
  if (!WriteFile(handle_, bytes, DWORD(size), &written, nullptr))
    log_.Print("@E WriteFile failed: GetLastError=%d\n", int(GetLastError()));
}

void Receiver::SendReply(std::uint8_t board, std::int32_t number) {
  routing::RoutingReply r;
  r.board = board;
  r.success = true;
  r.number = number;
  auto b = r.Bytes();
  Write(b.data(), b.size());
}

void Receiver::SendTextReply(std::uint8_t board, const std::string& text) {
  routing::RoutingReply r;
  r.board = board;
  r.success = true;
  r.kind = routing::Text;
  // copy stops at the size of the field and adds no terminator.
  text.copy(r.text.data(), r.text.size());
  auto b = r.Bytes();
  Write(b.data(), b.size());
}

void Receiver::SendErrorReply(std::uint8_t board, std::int32_t code) {
  routing::RoutingReply r;
  r.board = board;
  r.number = code;
  auto b = r.Bytes();
  Write(b.data(), b.size());
}
