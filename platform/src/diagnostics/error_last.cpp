// Thread-local last error and the errno mapping.
#include "platform/error.h"

#include <cerrno>

namespace {
// Keeps one Windows error number per thread and fills it either directly or from errno. Reading it
// does not clear it, so a value stays until the same thread sets another.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD err) { t_lastError = err; }

namespace plat {

// Several errno values share one result, so the mapping cannot be reversed: EACCES, EPERM and
// EROFS all become ERROR_ACCESS_DENIED.
DWORD ErrnoToWin(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ERANGE:
    case E2BIG: return ERROR_INSUFFICIENT_BUFFER;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOEXEC: return ERROR_MOD_NOT_FOUND;
    // An unlisted errno still yields an error, never ERROR_SUCCESS.
    default: return ERROR_NOT_SUPPORTED;
  }
}

DWORD SetLastErrorFromErrno() {
  // errno must still be the failed call's own, so call this before anything that may overwrite it.
  DWORD err = ErrnoToWin(errno);
  SetLastError(err);
  return err;
}

}  // namespace plat
