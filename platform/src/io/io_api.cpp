// ReadFile/WriteFile/CreateFile over the handles that read and write.
#include "io_object.h"
#include "ipc_socket.h"
#include "io_open.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/mailslot.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

// Reports readiness without waiting and without reading anything. An object with no descriptor to
// poll is never ready here.
DWORD IoObject::TryAcquire() {
  int fd = PollFd();
  return fd >= 0 && plat::PollIn(fd, 0) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool IoObject::Peek(void*, DWORD, DWORD*, DWORD*, DWORD*) {
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

namespace plat {

// With ms 0 it only looks, and a negative ms waits without limit. A hangup or error also counts as
// true, since poll reports those unasked, and the read that follows then meets them. A wait broken
// by a signal is repeated, not taken for a timeout.
bool PollIn(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int rc = poll(&p, 1, ms);
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

// The descriptor still belongs to the object, so the caller must keep the handle open while using
// it and must not close it. Both an unknown handle and one of another kind give -1.
int HandleFd(HANDLE h) {
  ObjectRef obj(h);
  auto* io = obj ? obj.As<IoObject>() : nullptr;
  return io ? io->Fd() : -1;
}

}  // namespace plat

namespace {

// Sets the error only for an object of the wrong kind. The pointer is borrowed from 'obj', which
// has to outlive its use.
IoObject* IoOf(const plat::ObjectRef& obj) {
  auto* io = obj ? obj.As<IoObject>() : nullptr;
  if (obj && !io) SetLastError(ERROR_INVALID_HANDLE);
  return io;
}

}  // namespace

HANDLE CreateFile(const char* name, DWORD access, DWORD share, void* security, DWORD disposition,
                  DWORD flags, HANDLE templateFile) {
  (void)share, (void)security, (void)flags, (void)templateFile;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Pipe and mailslot names are recognised first; only a name that is neither reaches the file
  // system.
  std::string local = plat::IpcLocalName(name, "pipe");
  if (!local.empty()) return plat::OpenPipeClient(local, access);
  local = plat::IpcLocalName(name, "mailslot");
  if (!local.empty()) return plat::OpenMailslotWriter(local);
  return plat::OpenPlainFile(name, access, disposition);
}

BOOL ReadFile(HANDLE h, void* buffer, DWORD size, DWORD* read, void* overlapped) {
  // Cleared before any check, so that each early failure reports 0 bytes.
  if (read) *read = 0;
  plat::ObjectRef obj(h);
  IoObject* io = IoOf(obj);
  if (!io) return FALSE;
  // A null buffer is accepted only together with size 0, and overlapped requests are refused.
  if (overlapped || (!buffer && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD got = 0;
  bool ok = io->Read(buffer, size, &got);
  // Copied whatever the outcome, so a count the object set before failing still reaches the
  // caller.
  if (read) *read = got;
  return ok;
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD size, DWORD* written, void* overlapped) {
  if (written) *written = 0;
  plat::ObjectRef obj(h);
  IoObject* io = IoOf(obj);
  if (!io) return FALSE;
  if (overlapped || (!buffer && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD put = 0;
  bool ok = io->Write(buffer, size, &put);
  if (written) *written = put;
  return ok;
}

BOOL FlushFileBuffers(HANDLE h) {
  plat::ObjectRef obj(h);
  IoObject* io = IoOf(obj);
  return io && io->Flush();
}

BOOL SetHandleInformation(HANDLE h, DWORD mask, DWORD flags) {
  plat::ObjectRef obj(h);
  IoObject* io = IoOf(obj);
  if (!io) return FALSE;
  // Inheritance is the only flag acted on; a mask without it succeeds and changes nothing.
  if (!(mask & HANDLE_FLAG_INHERIT)) return TRUE;
  int fd = io->Fd();
  // No descriptor and a failed fcntl both end up as -1 and share one error path.
  int fdFlags = fd >= 0 ? fcntl(fd, F_GETFD) : -1;
  if (fdFlags < 0) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  // FD_CLOEXEC is the opposite of inheritance: asking for inheritance clears it, and withdrawing
  // it sets it.
  fdFlags = (flags & HANDLE_FLAG_INHERIT) ? fdFlags & ~FD_CLOEXEC : fdFlags | FD_CLOEXEC;
  if (fcntl(fd, F_SETFD, fdFlags) != 0) return plat::SetLastErrorFromErrno(), FALSE;
  return TRUE;
}
