// Reading and writing a connected named-pipe socket. Message pipes read a
// whole packet into 'pending_' so a short buffer gets ERROR_MORE_DATA and the
// rest of the message on the next reads.
#include "pipe_end.h"

#include "platform/error.h"
#include "platform/sync.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

bool PeerGone(int err) { return err == EPIPE || err == ECONNRESET || err == ENOTCONN; }
bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// Length of the next packet without taking it; 0 at the end, -1 on error.
ssize_t NextPacketSize(int fd, int flags) {
  for (;;) {
    // No buffer is needed: MSG_TRUNC makes the call return the packet's real length, and MSG_PEEK
    // leaves it queued.
    ssize_t n = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | flags);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

PipeEnd::PipeEnd(bool messagePipe, bool readMessages, bool canRead, bool canWrite)
    : message_(messagePipe), canRead_(canRead), canWrite_(canWrite), readMessages_(readMessages) {}

PipeEnd::~PipeEnd() { Detach(); }

void PipeEnd::Attach(int fd) { fd_ = fd; }

void PipeEnd::Detach() {
  // The exchange lets just one caller see the descriptor, so a second Detach, such as the
  // destructor's after a disconnect, closes nothing.
  int fd = fd_.exchange(-1);
  if (fd >= 0) {
    shutdown(fd, SHUT_RDWR);   // wakes a read blocked in another thread
    close(fd);
  }
  // Taken only after the shutdown: a blocked Read holds this lock, and waiting for it first would
  // hang. Clearing the buffer keeps the next client's reader from getting the rest of the previous
  // client's message.
  std::lock_guard lock(readLock_);
  pending_.clear();
  taken_ = 0;
}

bool PipeEnd::SetReadMode(bool messages) {
  if (messages && !message_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  readMessages_ = messages;
  return true;
}

// Called by Read with 'readLock_' held and nothing pending. Unless 'noWait_' is set, the wait for
// a message happens in the size query.
bool PipeEnd::FillMessage() {
  int fd = fd_;
  ssize_t size = NextPacketSize(fd, noWait_ ? MSG_DONTWAIT : 0);
  // Size 0 is taken as the end of the connection; Write sends no packet for an empty buffer, so
  // the two do not clash.
  if (size <= 0) {
    if (size < 0 && WouldBlock(errno)) return SetLastError(ERROR_NO_DATA), false;
    SetLastError(size == 0 || PeerGone(errno) ? ERROR_BROKEN_PIPE : plat::SetLastErrorFromErrno());
    return false;
  }
  // Sized to the whole packet, because a packet socket discards whatever does not fit the
  // receiving buffer.
  pending_.resize(std::size_t(size));
  taken_ = 0;
  ssize_t got;
  while ((got = recv(fd, pending_.data(), pending_.size(), 0)) < 0 && errno == EINTR) {
  }
  if (got != size) {
    // A partial message must not be handed out as a whole one.
    pending_.clear();
    SetLastError(got == 0 || (got < 0 && PeerGone(errno)) ? ERROR_BROKEN_PIPE : ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

bool PipeEnd::Read(void* buffer, DWORD size, DWORD* read) {
  if (fd_ < 0) return SetLastError(NotConnectedError()), false;
  if (!canRead_) return SetLastError(ERROR_ACCESS_DENIED), false;
  std::lock_guard lock(readLock_);
  // Byte pipes bypass 'pending_' and return what one receive gives, which may be less than 'size'.
  if (!message_) {
    if (size == 0) return true;
    ssize_t n;
    while ((n = recv(fd_, buffer, size, noWait_ ? MSG_DONTWAIT : 0)) < 0 && errno == EINTR) {
    }
    if (n < 0 && WouldBlock(errno)) return SetLastError(ERROR_NO_DATA), false;
    if (n <= 0) {
      SetLastError(n == 0 || PeerGone(errno) ? ERROR_BROKEN_PIPE : plat::SetLastErrorFromErrno());
      return false;
    }
    *read = DWORD(n);
    return true;
  }
  // A 10-byte message read with a 4-byte buffer: the first call copies 4 and leaves 6 pending, the
  // second copies 4, the third gets the last 2. Only when nothing is pending is a new packet
  // fetched, so messages never mix.
  if (Pending() == 0 && !FillMessage()) return false;
  std::size_t n = std::min<std::size_t>(size, Pending());
  if (n) std::memcpy(buffer, pending_.data() + taken_, n);
  taken_ += n;
  *read = DWORD(n);
  // False here still delivers data: *read and the buffer are valid, and the error says that more
  // of the message follows. In byte reading mode the rest simply waits for the next read.
  if (Pending() && readMessages_) return SetLastError(ERROR_MORE_DATA), false;
  return true;
}

// A message goes out as one packet, so for it the loop ends after one successful send; a byte
// stream may take several.
bool PipeEnd::SendAll(const char* data, DWORD size, DWORD* written) {
  int fd = fd_;
  DWORD done = 0;
  while (done < size) {
    ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL | (noWait_ ? MSG_DONTWAIT : 0));
    if (n < 0 && errno == EINTR) continue;
    // A full queue in no-wait mode is a success with less written, not an error.
    if (n < 0 && noWait_ && WouldBlock(errno)) return true;
    if (n < 0 && errno == EMSGSIZE && message_) {
      // A message larger than the send buffer: grow it once for this size.
      int want = int(std::min<DWORD>(size, 1u << 30)) * 2 + 4096;
      // SO_SNDBUFFORCE can exceed the system's limit but needs privilege; plain SO_SNDBUF is the
      // fallback and is capped by that limit.
      if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &want, sizeof want) == 0 ||
          setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &want, sizeof want) == 0) {
        // Sends from the start again, as a packet refused with EMSGSIZE was not sent in part.
        n = send(fd, data, size, MSG_NOSIGNAL | (noWait_ ? MSG_DONTWAIT : 0));
        if (n < 0 && noWait_ && WouldBlock(errno)) return true;
      }
    }
    if (n < 0) {
      // Writing to a departed peer gives ERROR_NO_DATA, whereas reading from one gives
      // ERROR_BROKEN_PIPE.
      SetLastError(PeerGone(errno) ? ERROR_NO_DATA : plat::SetLastErrorFromErrno());
      return false;
    }
    done += DWORD(n);
    *written = done;
  }
  return true;
}

bool PipeEnd::Write(const void* buffer, DWORD size, DWORD* written) {
  if (fd_ < 0) return SetLastError(NotConnectedError()), false;
  if (!canWrite_) return SetLastError(ERROR_ACCESS_DENIED), false;
  if (size == 0) return true;
  // Keeps the pieces of one large write together when several threads write. It is separate from
  // 'readLock_', so a blocked read does not stop writes.
  std::lock_guard lock(writeLock_);
  return SendAll(static_cast<const char*>(buffer), size, written);
}

bool PipeEnd::Flush() {
  // A unix socket's send queue counts bytes the peer has not yet taken.
  for (;;) {
    // Fetched anew each round, so a Detach in another thread ends the wait with the not-connected
    // error.
    int fd = fd_;
    if (fd < 0) return SetLastError(NotConnectedError()), false;
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) return plat::SetLastErrorFromErrno(), false;
    if (queued == 0) return true;
    // A peer that has closed will not take the remaining bytes; without this test the loop would
    // never see the queue empty.
    pollfd p{fd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
      return SetLastError(ERROR_NO_DATA), false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool PipeEnd::Peek(void* buffer, DWORD size, DWORD* read, DWORD* available, DWORD* left) {
  int fd = fd_;
  if (fd < 0) return SetLastError(NotConnectedError()), false;
  std::lock_guard lock(readLock_);
  int queued = 0;
  if (ioctl(fd, FIONREAD, &queued) != 0) return plat::SetLastErrorFromErrno(), false;
  std::size_t next = Pending();
  std::string peeked;
  // With no message half read, the next one is still in the socket and only its length is looked
  // up.
  if (message_ && next == 0 && queued > 0) {
    ssize_t n = NextPacketSize(fd, MSG_DONTWAIT);
    next = n > 0 ? std::size_t(n) : 0;
  }
  // A hang-up is reported only when nothing is left, so data sent before the peer closed can still
  // be peeked.
  if (Pending() == 0 && queued == 0) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
      return SetLastError(ERROR_BROKEN_PIPE), false;
  }
  DWORD copied = 0;
  if (buffer && size) {
    // The same order as Read: the rest of a started message first, otherwise the socket, where
    // MSG_PEEK copies without moving anything into 'pending_'.
    if (Pending()) {
      copied = DWORD(std::min<std::size_t>(size, Pending()));
      std::memcpy(buffer, pending_.data() + taken_, copied);
    } else if (queued > 0) {
      ssize_t n = recv(fd, buffer, size, MSG_PEEK | MSG_DONTWAIT);
      copied = n > 0 ? DWORD(n) : 0;
    }
  }
  if (read) *read = copied;
  if (available) *available = DWORD(Pending()) + DWORD(queued);
  // For a 10-byte message peeked with a 4-byte buffer this is 10 - 4 = 6. The min keeps the
  // unsigned subtraction from wrapping if 'copied' exceeds 'next'.
  if (left) *left = message_ ? DWORD(next) - std::min(DWORD(next), copied) : 0;
  return true;
}
