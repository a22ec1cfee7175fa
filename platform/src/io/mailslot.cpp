// Mailslots over AF_UNIX datagram sockets. The reader drains the socket into
// its own queue (after the sender's credentials are checked), so it can tell
// how many messages wait and how long the next one is.
#include "io_object.h"
#include "io_open.h"
#include "ipc_socket.h"
#include "platform/error.h"
#include "platform/mailslot.h"
#include "platform/sync.h"
#include "platform/pipe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

// The receiving end, which owns the bound socket, its file and the name lock. Read, Info and
// TryAcquire each call Drain first, under 'm_', and then answer from 'queue_', so they agree on
// which messages exist. A datagram from a refused sender, or one over the size limit, never
// reaches the queue.
class MailslotReader : public IoObject {
 public:
  MailslotReader(int fd, int lockFd, std::string path, DWORD maxSize, DWORD timeout)
      : fd_(fd), lockFd_(lockFd), path_(std::move(path)), maxSize_(maxSize), timeout_(timeout) {}
  ~MailslotReader() override {
    // The file goes while the lock is still held. Were the lock released first, a new owner could
    // bind the name and then lose its own socket file to this unlink.
    unlink(path_.c_str());
    close(fd_);
    close(lockFd_);
  }
  int PollFd() const override { return fd_; }
  // Polling the descriptor would not do: messages already drained no longer make it readable, and
  // a datagram that will be dropped does.
  DWORD TryAcquire() override {
    std::lock_guard lock(m_);
    Drain();
    return queue_.empty() ? WAIT_TIMEOUT : WAIT_OBJECT_0;
  }

  bool Read(void* buffer, DWORD size, DWORD* read) override {
    std::unique_lock lock(m_);
    // One deadline for the whole call, so datagrams that wake the poll but are dropped do not
    // prolong the wait.
    plat::Deadline deadline(timeout_);
    // Drains again after each wake-up, as the datagram may have been dropped or another reader may
    // have taken the message.
    for (Drain(); queue_.empty(); Drain()) {
      // Not held while polling, so Info and other readers are not stuck behind a waiting Read.
      lock.unlock();
      bool ready = !deadline.Passed() && plat::PollIn(fd_, deadline.RemainingMs());
      lock.lock();
      if (!ready) return SetLastError(ERROR_SEM_TIMEOUT), false;
    }
    const std::string& next = queue_.front();
    // The message stays at the front, so the caller can try again with more room: a 20-byte
    // message and an 8-byte buffer fail here, and a 20-byte buffer then gets it all.
    if (next.size() > size) return SetLastError(ERROR_INSUFFICIENT_BUFFER), false;
    // An empty message may be read into no buffer at all.
    if (!next.empty()) std::memcpy(buffer, next.data(), next.size());
    *read = DWORD(next.size());
    queue_.pop_front();
    return true;
  }

  bool Write(const void*, DWORD, DWORD*) override { return SetLastError(ERROR_ACCESS_DENIED), false; }

  void Info(DWORD* maxSize, DWORD* nextSize, DWORD* count, DWORD* timeout) {
    std::lock_guard lock(m_);
    Drain();
    if (maxSize) *maxSize = maxSize_;
    // An empty message reports size 0, so an empty queue needs a value of its own.
    if (nextSize) *nextSize = queue_.empty() ? MAILSLOT_NO_MESSAGE : DWORD(queue_.front().size());
    if (count) *count = DWORD(queue_.size());
    if (timeout) *timeout = timeout_;
  }
  // 'timeout_' is atomic, so this takes no lock.
  void SetTimeout(DWORD ms) { timeout_ = ms; }

 private:
  // Takes the waiting datagrams up to the queue's bound; each is sized with
  // MSG_PEEK|MSG_TRUNC first.
  void Drain() {
    // At the bound the remaining datagrams stay in the socket until a Read makes room.
    while (queue_.size() < kMailslotQueued) {
      // With MSG_TRUNC the call returns the datagram's full length although no buffer is given,
      // and MSG_PEEK leaves it in place. An empty socket gives an error at once, which ends the
      // loop below.
      ssize_t size = recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
      if (size < 0 && errno == EINTR) continue;
      if (size < 0) return;
      std::string data(std::size_t(size), '\0');
      bool allowed = false;
      if (plat::RecvWithSender(fd_, data.data(), data.size(), MSG_DONTWAIT, &allowed) < 0) return;
      // The datagram has left the socket by now, so failing this test discards it. A 'maxSize_' of
      // 0 means no limit; with 100, a message of 100 bytes is kept and one of 101 dropped.
      if (allowed && (maxSize_ == 0 || data.size() <= maxSize_)) queue_.push_back(std::move(data));
    }
  }

  const int fd_, lockFd_;
  const std::string path_;
  const DWORD maxSize_;
  std::atomic<DWORD> timeout_;
  std::mutex m_;
  std::deque<std::string> queue_;
};

// The sending end. Each Write is one send and so one message, which is why there is no loop for a
// remainder as streams need.
class MailslotWriter : public IoObject {
 public:
  explicit MailslotWriter(int fd) : fd_(fd) {}
  ~MailslotWriter() override { close(fd_); }
  bool Read(void*, DWORD, DWORD*) override { return SetLastError(ERROR_ACCESS_DENIED), false; }
  bool Write(const void* buffer, DWORD size, DWORD* written) override {
    ssize_t n;
    while ((n = send(fd_, buffer, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n < 0) {
      // The reader may have closed since this handle was opened; that is reported as a missing
      // mailslot, as in OpenMailslotWriter.
      SetLastError(errno == ECONNREFUSED || errno == ENOENT ? ERROR_FILE_NOT_FOUND : plat::ErrnoToWin(errno));
      return false;
    }
    *written = DWORD(n);
    return true;
  }
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

// Null for a handle of another kind, such as a writer, with the last error set here. When 'obj'
// itself is empty the last error is left as it was.
MailslotReader* ReaderOf(const plat::ObjectRef& obj) {
  auto* r = obj ? obj.As<MailslotReader>() : nullptr;
  if (obj && !r) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

}  // namespace

HANDLE CreateMailslot(const char* name, DWORD maxMessageSize, DWORD readTimeout, void* security) {
  (void)security;
  std::string local = name ? plat::IpcLocalName(name, "mailslot") : std::string();
  std::string path = local.empty() ? std::string() : plat::IpcSocketPath("mailslot", local);
  if (path.empty()) return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  // The claim comes before the bind, because it proves that no one else serves the name and clears
  // a stale socket file out of the way.
  int lockFd = plat::ClaimName("mailslot", local, path);
  if (lockFd < 0) {
    SetLastError(errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : plat::ErrnoToWin(errno));
    return INVALID_HANDLE_VALUE;
  }
  int fd = plat::BindUnix(SOCK_DGRAM, path);
  int on = 1;
  // Drain relies on SO_PASSCRED: without the sender's credentials every datagram would be dropped,
  // so failing to set it fails the whole call.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    // Recorded before the closes below, which may change errno.
    plat::SetLastErrorFromErrno();
    if (fd >= 0) close(fd);
    close(lockFd);
    return INVALID_HANDLE_VALUE;
  }
  return plat::RegisterHandle(std::make_unique<MailslotReader>(fd, lockFd, path, maxMessageSize, readTimeout));
}

BOOL GetMailslotInfo(HANDLE slot, DWORD* maxMessageSize, DWORD* nextSize, DWORD* messageCount,
                     DWORD* readTimeout) {
  plat::ObjectRef obj(slot);
  MailslotReader* r = ReaderOf(obj);
  if (!r) return FALSE;
  r->Info(maxMessageSize, nextSize, messageCount, readTimeout);
  return TRUE;
}

BOOL SetMailslotInfo(HANDLE slot, DWORD readTimeout) {
  plat::ObjectRef obj(slot);
  MailslotReader* r = ReaderOf(obj);
  if (!r) return FALSE;
  r->SetTimeout(readTimeout);
  return TRUE;
}

namespace plat {

HANDLE OpenMailslotWriter(const std::string& local) {
  std::string path = IpcSocketPath("mailslot", local);
  if (path.empty()) return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  int fd = ConnectUnix(SOCK_DGRAM, path);
  if (fd < 0) {
    // ENOENT means that no socket file exists, ECONNREFUSED that a file is left but no reader
    // holds it; both mean there is no mailslot.
    SetLastError(errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
                 : errno == EACCES                       ? ERROR_ACCESS_DENIED
                                                         : ErrnoToWin(errno));
    return INVALID_HANDLE_VALUE;
  }
  return RegisterHandle(std::make_unique<MailslotWriter>(fd));
}

// Parses the full name and passes on only the local part, which OpenMailslotWriter expects.
HANDLE OpenMailslot(const char* name) {
  std::string local = name ? IpcLocalName(name, "mailslot") : std::string();
  if (local.empty()) return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  return OpenMailslotWriter(local);
}

}  // namespace plat
