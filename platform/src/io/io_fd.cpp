// Handles over plain descriptors: anonymous pipes, the standard streams and
// files.
#include "io_object.h"
#include "io_open.h"
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/fileio.h"
#include "platform/path.h"
#include "platform/pipe.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// A file made and removed again by others between two openings: so many
// rounds, then the opening fails as the last one did.
constexpr int kCreateTries = 3;

// A write to a pipe nobody reads must fail, not raise SIGPIPE: the signal is
// blocked in this thread around the write and a pending one is consumed.
ssize_t WriteNoSignal(int fd, const void* data, std::size_t size) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  // Only this thread's mask changes, and the earlier one is kept in 'old', so a caller that had
  // SIGPIPE blocked already still has it blocked afterwards.
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t n = write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    // sigtimedwait sets errno itself when no signal is pending, and Write needs the EPIPE to
    // choose ERROR_BROKEN_PIPE.
    int e = errno;
    timespec zero{};
    sigtimedwait(&pipeSet, nullptr, &zero);
    errno = e;
  }
  // Comes after the pending signal was consumed; unblocking first would deliver it.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

// A descriptor as a handle. 'pipe_' decides whether end of input is an error, whether Flush
// reaches the disk and whether Peek works at all; 'owned_' decides who closes. Peek moves bytes
// from the pipe into 'pending_', and Read hands those out before it turns to the descriptor again.
class FdStream : public IoObject {
 public:
  FdStream(int fd, bool isPipe, bool owned) : fd_(fd), pipe_(isPipe), owned_(owned) {}
  ~FdStream() override {
    // The standard streams are registered as not owned, so dropping their object leaves
    // descriptors 0, 1 and 2 open.
    if (owned_) close(fd_);
  }
  int Fd() const override { return fd_; }
  int PollFd() const override { return fd_; }

  bool Read(void* buffer, DWORD size, DWORD* read) override {
    if (size == 0) return true;
    // Peeked bytes are older than those still in the pipe, so they go first. Such a read may be
    // short: with 3 bytes kept and room for 10 it returns 3 and does not touch the descriptor.
    if (TakePending(buffer, size, read)) return true;
    ssize_t n;
    while ((n = ::read(fd_, buffer, size)) < 0 && errno == EINTR) {
    }
    if (n < 0) return plat::SetLastErrorFromErrno(), false;
    // Zero bytes from a pipe mean that its writers have closed, which callers expect as an error;
    // for a file or standard stream it is a success with *read 0.
    if (n == 0 && pipe_) return SetLastError(ERROR_BROKEN_PIPE), false;
    *read = DWORD(n);
    return true;
  }

  // Holds the lock just for the copy, so a Read that then blocks on the descriptor does not keep
  // Peek waiting for 'm_'.
  bool TakePending(void* buffer, DWORD size, DWORD* read) {
    std::lock_guard lock(m_);
    if (pending_.empty()) return false;
    DWORD n = DWORD(std::min<std::size_t>(size, pending_.size()));
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    *read = n;
    return true;
  }

  bool Write(const void* buffer, DWORD size, DWORD* written) override {
    const char* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    // A short write goes on with the rest. *written grows with each piece, so after a failure it
    // tells how much went out; a zero size leaves it untouched.
    while (done < size) {
      ssize_t n = WriteNoSignal(fd_, p + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        SetLastError(errno == EPIPE ? ERROR_BROKEN_PIPE : plat::ErrnoToWin(errno));
        return false;
      }
      done += DWORD(n);
      *written = done;
    }
    return true;
  }

  bool Flush() override {
    // fdatasync gives EINVAL for descriptors that cannot be synced, such as a terminal behind a
    // standard stream; that counts as flushed.
    if (!pipe_ && fdatasync(fd_) != 0 && errno != EINVAL) return plat::SetLastErrorFromErrno(), false;
    return true;
  }

  bool Peek(void* buffer, DWORD size, DWORD* read, DWORD* available, DWORD* left) override {
    std::lock_guard lock(m_);
    int queued = 0;
    // FIONREAD gives the bytes still in the kernel, apart from those in 'pending_'. Files and
    // standard streams are turned away here.
    if (!pipe_ || ioctl(fd_, FIONREAD, &queued) != 0) return SetLastError(ERROR_INVALID_HANDLE), false;
    // A pipe that polls ready with nothing kept and nothing queued is reported as closed by its
    // writers. While peeked bytes remain the error is held back, so they can still be read.
    if (pending_.empty() && queued == 0 && plat::PollIn(fd_, 0))
      return SetLastError(ERROR_BROKEN_PIPE), false;
    // A pipe cannot be read without taking: what a peek copies is kept for
    // the next reads.
    if (buffer && size > pending_.size() && queued > 0) {
      // Tops 'pending_' up to 'size' and no further. With 4 bytes kept, size 10 and 20 queued, it
      // takes min(6, 20) = 6, leaving 10 kept and 14 queued.
      std::size_t want = std::min<std::size_t>(size - pending_.size(), std::size_t(queued));
      std::size_t at = pending_.size();
      pending_.resize(at + want);
      ssize_t n = ::read(fd_, pending_.data() + at, want);
      // Cut back to what really arrived; a failed read leaves the kept bytes as they were.
      pending_.resize(at + std::size_t(n > 0 ? n : 0));
      queued -= int(n > 0 ? n : 0);
    }
    DWORD copied = buffer ? DWORD(std::min<std::size_t>(size, pending_.size())) : 0;
    if (copied) std::memcpy(buffer, pending_.data(), copied);
    if (read) *read = copied;
    // Moving bytes into 'pending_' does not change this sum: 10 kept and 14 queued still make the
    // 24 there were before.
    if (available) *available = DWORD(pending_.size()) + DWORD(queued);
    // A byte pipe has no message boundaries, so no rest of a message to report.
    if (left) *left = 0;
    return true;
  }

 private:
  int fd_;
  bool pipe_;
  bool owned_;
  std::mutex m_;
  std::string pending_;   // peeked, not yet read
};

// 'fd' indexes the table and must be 0, 1 or 2. The three objects are registered once, on the
// first call, and callers get a duplicate, not the stored handle.
HANDLE StdHandle(int fd) {
  static HANDLE handles[3] = {
      plat::RegisterHandle(std::make_unique<FdStream>(0, false, false)),
      plat::RegisterHandle(std::make_unique<FdStream>(1, false, false)),
      plat::RegisterHandle(std::make_unique<FdStream>(2, false, false)),
  };
  return DuplicateHandle(handles[fd]);
}

int OpenFlags(DWORD access, DWORD disposition) {
  int flags = 0;
  bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
  // Access with neither bit opens for reading, since O_RDONLY is the fallback.
  flags |= r && w ? O_RDWR : w ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS: return flags | O_CREAT | O_TRUNC;
    case OPEN_ALWAYS: return flags | O_CREAT;
    case TRUNCATE_EXISTING: return flags | O_TRUNC;
    case OPEN_EXISTING: return flags;
    // Real flag sets are not negative, so -1 can stand for an unknown disposition.
    default: return -1;
  }
}

// Opens only a regular file, never waiting on a FIFO or device; whether the
// file was there comes from the opening itself (a new file is tried first,
// exclusively), never from a look at the name before it.
int OpenTellingExisting(const std::string& path, int flags, bool* existed) {
  *existed = false;
  // One opening settles it here: without O_CREAT a success proves the file was there, with O_EXCL
  // that it was not. *existed means something only when the returned descriptor is valid.
  if (!(flags & O_CREAT) || (flags & O_EXCL)) {
    *existed = !(flags & O_CREAT);
    return plat::OpenRegularFile(path, flags, 0666);
  }
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    // Success means this call made the file. An error other than EEXIST is final, as trying again
    // as an existing file would not help.
    int fd = plat::OpenRegularFile(path, flags | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    // There: opened as it is, unless it went meanwhile.
    fd = plat::OpenRegularFile(path, flags & ~O_CREAT, 0666);
    // ENOENT means the file was removed after the exclusive try saw it, so the next round tries to
    // create it again. O_TRUNC is still in 'flags', so CREATE_ALWAYS empties a file found here.
    if (fd >= 0 || errno != ENOENT) {
      *existed = fd >= 0;
      return fd;
    }
  }
  // errno is still the ENOENT of the last reopening, which the caller turns into its error.
  return -1;
}

}  // namespace

HANDLE GetStdHandle(DWORD which) {
  switch (which) {
    case STD_INPUT_HANDLE: return StdHandle(0);
    case STD_OUTPUT_HANDLE: return StdHandle(1);
    case STD_ERROR_HANDLE: return StdHandle(2);
    default: return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  }
}

BOOL CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, void* security, DWORD size) {
  (void)security, (void)size;
  int fds[2];
  // Checked before pipe2, so a bad call leaves no descriptors behind.
  if (!readEnd || !writeEnd) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (pipe2(fds, O_CLOEXEC) != 0) return plat::SetLastErrorFromErrno(), FALSE;
  *readEnd = plat::RegisterHandle(std::make_unique<FdStream>(fds[0], true, true));
  *writeEnd = plat::RegisterHandle(std::make_unique<FdStream>(fds[1], true, true));
  return TRUE;
}

namespace plat {

// The new handle owns 'fd' and closes it with its last use; the caller must not close it as well.
HANDLE AdoptFd(int fd, bool isPipe) {
  if (fd < 0) return SetLastError(ERROR_INVALID_HANDLE), INVALID_HANDLE_VALUE;
  return RegisterHandle(std::make_unique<FdStream>(fd, isPipe, true));
}

HANDLE OpenPlainFile(const char* name, DWORD access, DWORD disposition) {
  int flags = OpenFlags(access, disposition);
  if (flags < 0) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  // These two dispositions never create, so the name is resolved as an existing file; the others
  // need a path that may not exist yet.
  bool mustExist = disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING;
  std::string path = mustExist ? ResolvePath(name) : ResolveForCreate(name);
  if (path.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
  bool existed = false;
  int fd = OpenTellingExisting(path, flags, &existed);
  if (fd < 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin(errno));
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = RegisterHandle(std::make_unique<FdStream>(fd, false, true));
  // A successful open sets the last error too: OPEN_ALWAYS on a present file gives a valid handle
  // and ERROR_ALREADY_EXISTS, OPEN_EXISTING gives ERROR_SUCCESS. It is set after RegisterHandle so
  // that nothing in between replaces it.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

}  // namespace plat
