// Server instances of named pipes. The instances of one name share a
// listening socket; the name is held by a lock file so a second process
// cannot take it over while the first serves it.
#include "ipc_socket.h"
#include "pipe_end.h"
#include "platform/error.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The shared part of a pipe name: its listening socket, the socket file and the name lock. Each
// PipeServer holds a shared_ptr to it while the registry holds only a weak one, so the name lives
// as long as its last instance and is given up by this destructor.
struct Listener {
  std::string path;
  int fd = -1;
  int lockFd = -1;
  ino_t inode = 0;
  bool message = false;
  DWORD maxInstances = 1;
  DWORD instances = 0;
  DWORD timeout = 0;

  ~Listener() {
    struct stat st;
    // Removes the file only if the name still leads to this listener's own socket. 'inode' stays 0
    // until the name is in place, so a listener that failed earlier does not remove a file it
    // never made.
    if (stat(path.c_str(), &st) == 0 && st.st_ino == inode) unlink(path.c_str());
    close(fd);
    close(lockFd);
  }
};

// Never deleted, so a server end destroyed while the process exits can still lock it.
std::mutex& ListenersLock() {
  static auto* m = new std::mutex;
  return *m;
}

// Keyed by socket path and used under ListenersLock. An entry may outlive its listener;
// JoinListener then finds it expired and fills it again.
std::map<std::string, std::weak_ptr<Listener>>& Listeners() {
  static auto* m = new std::map<std::string, std::weak_ptr<Listener>>;
  return *m;
}

std::shared_ptr<Listener> NewListener(const std::string& local, const std::string& path,
                                      bool message) {
  auto l = std::make_shared<Listener>();
  l->path = path;
  l->message = message;
  l->lockFd = plat::ClaimName("pipe", local, path);
  if (l->lockFd < 0) {
    // Another holder of the name shows as ERROR_ACCESS_DENIED, unlike the ERROR_PIPE_BUSY this
    // process gets when its own instances run out.
    SetLastError(errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : plat::SetLastErrorFromErrno());
    return nullptr;
  }
  // The socket gets the pipe's name only once it listens: a client that
  // sees the name (WaitNamedPipe) must be able to connect at once. It is
  // made in a folder of its own, under the name lock this process holds.
  const std::string unready = plat::IpcSocketPath("pipe-new", local);
  if (unready.empty()) return SetLastError(ERROR_INVALID_NAME), nullptr;
  // A file left by a process that ended between bind and rename would make the bind fail.
  unlink(unready.c_str());
  l->fd = plat::BindUnix(message ? SOCK_SEQPACKET : SOCK_STREAM, unready);
  struct stat st;
  // The steps must keep this order: bind, listen, then rename to the public name. Renaming does
  // not disturb a bound socket, and the stat afterwards gets the inode the destructor compares.
  if (l->fd < 0 || listen(l->fd, SOMAXCONN) != 0 || rename(unready.c_str(), path.c_str()) != 0 ||
      stat(path.c_str(), &st) != 0) {
    plat::SetLastErrorFromErrno();
    unlink(unready.c_str());
    return nullptr;
  }
  l->inode = st.st_ino;
  return l;
}

// An instance under the lock: a new listener or one more of an existing one.
std::shared_ptr<Listener> JoinListener(const std::string& local, bool message, DWORD maxInstances,
                                       DWORD timeout) {
  std::string path = plat::IpcSocketPath("pipe", local);
  if (path.empty()) return SetLastError(ERROR_INVALID_NAME), nullptr;
  // Held across lookup and creation, so two threads creating the first instance of one name cannot
  // both build a listener.
  std::lock_guard lock(ListenersLock());
  auto& slot = Listeners()[path];
  std::shared_ptr<Listener> l = slot.lock();
  if (l) {
    // All instances accept from one socket, whose type fixes whether messages or bytes are
    // carried.
    if (l->message != message) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
    if (l->instances >= l->maxInstances) return SetLastError(ERROR_PIPE_BUSY), nullptr;
  } else {
    l = NewListener(local, path, message);
    if (!l) return nullptr;
    // The first instance sets the limit, and later callers' values are ignored. With a limit of 2,
    // the third call finds 2 >= 2 and gets ERROR_PIPE_BUSY.
    l->maxInstances = maxInstances;
    l->timeout = timeout;
    slot = l;
  }
  ++l->instances;
  return l;
}

class PipeServer : public PipeEnd {
 public:
  // The base is built before 'listener_', so 'l->message' is read before 'l' is moved from.
  PipeServer(std::shared_ptr<Listener> l, bool readMessages, DWORD openMode, bool noWait)
      : PipeEnd(l->message, readMessages, openMode & PIPE_ACCESS_INBOUND, openMode & PIPE_ACCESS_OUTBOUND),
        listener_(std::move(l)) {
    SetNoWait(noWait);
  }

  ~PipeServer() override {
    // The count is shared by all instances of the name, and JoinListener reads it under this same
    // lock.
    std::lock_guard lock(ListenersLock());
    --listener_->instances;
  }

  // Without a client a wait on the handle watches for one to accept; with a client it watches for
  // data.
  int PollFd() const override { return Fd() >= 0 ? Fd() : listener_->fd; }

  // True means a client came during the call. False with ERROR_PIPE_CONNECTED also leaves a usable
  // connection: the client was there before the call, or the pipe is in no-wait mode. Other errors
  // leave the instance unconnected.
  bool Connect() {
    if (Fd() >= 0) return SetLastError(ERROR_PIPE_CONNECTED), false;
    // Noted before accepting, since afterwards there is no telling whether the client had been
    // waiting.
    bool waiting = plat::PollIn(listener_->fd, 0);
    for (;;) {
      // Without waiting, a refused caller must not leave us in accept().
      if (NoWait() && !plat::PollIn(listener_->fd, 0)) return SetLastError(ERROR_PIPE_LISTENING), false;
      int c = accept4(listener_->fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        // The client gave up before it was accepted, so the next one is awaited.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return plat::SetLastErrorFromErrno(), false;
      }
      if (plat::PeerAllowed(c)) {
        Attach(c);
        if (NoWait()) return SetLastError(ERROR_PIPE_CONNECTED), false;
        break;
      }
      close(c);
      // The waiting client was the refused one, so a later one counts as arriving during the call.
      waiting = false;
    }
    if (waiting) return SetLastError(ERROR_PIPE_CONNECTED), false;
    return true;
  }

  // Drops only this client's socket; the listener stays, so Connect can accept another.
  void Disconnect() { Detach(); }

 protected:
  DWORD NotConnectedError() const override { return ERROR_PIPE_LISTENING; }

 private:
  std::shared_ptr<Listener> listener_;
};

// Client ends are turned away here, as only a server instance can connect or disconnect.
PipeServer* ServerOf(const plat::ObjectRef& obj) {
  auto* s = obj ? obj.As<PipeServer>() : nullptr;
  if (obj && !s) SetLastError(ERROR_INVALID_HANDLE);
  return s;
}

}  // namespace

HANDLE CreateNamedPipe(const char* name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                       DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeout,
                       void* security) {
  (void)outBufferSize, (void)inBufferSize, (void)security;
  std::string local = name ? plat::IpcLocalName(name, "pipe") : std::string();
  if (local.empty()) return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  bool message = pipeMode & PIPE_TYPE_MESSAGE;
  bool readMessages = pipeMode & PIPE_READMODE_MESSAGE;
  // Checked before JoinListener, so a bad request creates no socket and claims no name. Reading by
  // message needs a pipe that carries messages, and at least one direction must be open.
  if ((readMessages && !message) || maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES ||
      (openMode & PIPE_ACCESS_DUPLEX) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The unlimited value becomes the largest DWORD, so the plain comparison in JoinListener needs
  // no special case.
  auto l = JoinListener(local, message, maxInstances == PIPE_UNLIMITED_INSTANCES ? ~DWORD(0) : maxInstances,
                        defaultTimeout);
  if (!l) return INVALID_HANDLE_VALUE;
  return plat::RegisterHandle(
      std::make_unique<PipeServer>(std::move(l), readMessages, openMode, pipeMode & PIPE_NOWAIT));
}

BOOL ConnectNamedPipe(HANDLE pipe, void* overlapped) {
  plat::ObjectRef obj(pipe);
  PipeServer* s = ServerOf(obj);
  if (!s) return FALSE;
  // Connect runs synchronously, so a request for overlapped operation is refused rather than left
  // to block unexpectedly.
  if (overlapped) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return s->Connect();
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  plat::ObjectRef obj(pipe);
  PipeServer* s = ServerOf(obj);
  if (!s) return FALSE;
  s->Disconnect();
  return TRUE;
}
