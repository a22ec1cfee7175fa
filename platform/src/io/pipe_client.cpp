// Client ends of named pipes and the calls that work on either end.
#include "io_open.h"
#include "ipc_socket.h"
#include "pipe_end.h"
#include "platform/error.h"
#include "platform/sync.h"
#include "platform/fileio.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// A client end is attached from its construction, so a missing connection can only be a lost one,
// hence the broken-pipe error. It starts in byte reading mode even on a message pipe, until
// SetNamedPipeHandleState changes that.
class PipeClient : public PipeEnd {
 public:
  PipeClient(int fd, bool message, DWORD access)
      : PipeEnd(message, false, access & GENERIC_READ, access & GENERIC_WRITE) {
    Attach(fd);
  }

 protected:
  DWORD NotConnectedError() const override { return ERROR_BROKEN_PIPE; }
};

DWORD ConnectError(int err) {
  switch (err) {
    // A missing file and a file nobody listens on look the same to the caller: no such pipe.
    case ENOENT:
    case ECONNREFUSED: return ERROR_FILE_NOT_FOUND;
    case EAGAIN: return ERROR_PIPE_BUSY;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    default: return plat::ErrnoToWin(err);
  }
}

// Accepts client and server ends alike, since both derive from PipeEnd.
PipeEnd* EndOf(const plat::ObjectRef& obj) {
  auto* e = obj ? obj.As<PipeEnd>() : nullptr;
  if (obj && !e) SetLastError(ERROR_INVALID_HANDLE);
  return e;
}

bool IsSocket(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

namespace plat {

HANDLE OpenPipeClient(const std::string& local, DWORD access) {
  std::string path = IpcSocketPath("pipe", local);
  if (path.empty()) return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  bool message = true;
  int fd = ConnectUnix(SOCK_SEQPACKET, path);
  // EPROTOTYPE means the name exists but with another socket type. Servers use SOCK_SEQPACKET for
  // message pipes and SOCK_STREAM for byte pipes, so the type that connects tells the pipe's kind.
  if (fd < 0 && errno == EPROTOTYPE) {
    message = false;
    fd = ConnectUnix(SOCK_STREAM, path);
  }
  if (fd < 0) return SetLastError(ConnectError(errno)), INVALID_HANDLE_VALUE;
  // The server is checked before a handle exists, so nothing is exchanged with a process of
  // another ordinary user.
  if (!PeerAllowed(fd)) {
    close(fd);
    return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  }
  return RegisterHandle(std::make_unique<PipeClient>(fd, message, access));
}

}  // namespace plat

BOOL WaitNamedPipe(const char* name, DWORD timeout) {
  std::string local = name ? plat::IpcLocalName(name, "pipe") : std::string();
  std::string path = local.empty() ? std::string() : plat::IpcSocketPath("pipe", local);
  if (path.empty()) return SetLastError(ERROR_INVALID_NAME), FALSE;
  plat::Deadline deadline(timeout == NMPWAIT_USE_DEFAULT_WAIT ? 50 : timeout);
  // Waits for the name alone, which is enough because NewListener gives the socket this name only
  // once it listens. The name is tested before the deadline, so a pipe already there is found even
  // when no time is left.
  while (!IsSocket(path)) {
    if (deadline.Passed()) return SetLastError(ERROR_SEM_TIMEOUT), FALSE;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE pipe, void* buffer, DWORD size, DWORD* read, DWORD* available,
                   DWORD* left) {
  plat::ObjectRef obj(pipe);
  // Cast to IoObject and not PipeEnd, so that anonymous pipes can be peeked too.
  auto* io = obj ? obj.As<IoObject>() : nullptr;
  if (obj && !io) SetLastError(ERROR_INVALID_HANDLE);
  return io && io->Peek(buffer, size, read, available, left);
}

BOOL SetNamedPipeHandleState(HANDLE pipe, DWORD* mode, DWORD* maxCollection, DWORD* collectTimeout) {
  (void)maxCollection, (void)collectTimeout;
  plat::ObjectRef obj(pipe);
  PipeEnd* e = EndOf(obj);
  if (!e) return FALSE;
  if (!mode) return TRUE;
  // Refused before the read mode is touched, so a failing call changes nothing.
  if (*mode & PIPE_NOWAIT) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  // Without the message bit this selects byte reading; asking for message reading on a byte pipe
  // fails in SetReadMode.
  return e->SetReadMode(*mode & PIPE_READMODE_MESSAGE);
}
