// Shared-memory segments in the per-user namespace and robust pthread helpers.
#include "sync_shared.h"
#include "platform/path.h"

#include "kernel_object.h"
#include "platform/error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace plat {
namespace {

// /dev/shm is shared by all users: a segment someone else made, or one that
// others may open, is not ours to use.
bool OwnedPrivately(int fd) {
  struct stat st;
  // Any permission bit for group or others disqualifies the file: 0600 passes, while 0640 leaves
  // 040 and is refused.
  return fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Serialises create/open/close across threads (mutex) and processes (flock).
class NamespaceLock {
 public:
  // Both locks are needed: all threads here share one lock descriptor, and flock does not exclude
  // users of the same open file. The mutex is taken first and, as a member, released after the
  // destructor body has dropped the flock.
  NamespaceLock() : guard_(Mutex()) {
    fd_ = LockFd();
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) < 0 && errno == EINTR) {
      }
  }
  ~NamespaceLock() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static int LockFd() {
    // Opened once, on first use, and kept for the life of the process; a failure is kept too, and
    // then Held() stays false.
    static int fd = [] {
      int f = shm_open(SharedName("", ".namespace-lock").c_str(), O_RDWR | O_CREAT, 0600);
      if (f >= 0 && !OwnedPrivately(f)) {
        close(f);
        f = -1;
      }
      return f;
    }();
    return fd;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_;
};

// This process's mapping of each open segment, by name (guarded by NamespaceLock).
std::map<std::string, std::weak_ptr<SharedSegment>>& Mapped() {
  // Weak pointers, so the map finds a segment in use without keeping it alive.
  static auto* m = new std::map<std::string, std::weak_ptr<SharedSegment>>;
  return *m;
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

// Names are scoped by the runtime directory as well as the user, so two
// runs with their own QEL_RUNDIR (parallel tests) never share an object.
std::string RunDirScope() {
  // A 32-bit FNV-1a hash turns a runtime path of any length into a scope of eight digits.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : RuntimeDir()) h = (h ^ c) * 16777619u;
  std::string s(8, '0');
  // Filled from the right, lowest four bits first: 0x1A2B becomes 00001A2B.
  for (int i = 7; i >= 0; --i, h >>= 4) s[i] = HexDigit(h);
  return s;
}

std::string SharedName(const std::string& prefix, const char* name) {
  std::string s = "/qel-" + std::to_string(geteuid()) + "-" + RunDirScope() + "-" + prefix;
  std::string_view n = name ? name : "";
  // The session prefixes name the same per-user namespace here.
  for (std::string_view p : {"Global\\", "Local\\"})
    if (n.substr(0, p.size()) == p) n.remove_prefix(p.size());
  // A shared-memory name may not contain further slashes, so such bytes become % and two hex
  // digits: "Global\job/1" ends as "job%2F1". The % itself is escaped too, so different names
  // cannot meet in one escaped form.
  for (unsigned char c : n) {
    if (c > 0x20 && c < 0x7f && c != '/' && c != '%') {
      s += char(c);
    } else {
      s += '%';
      s += HexDigit(c >> 4);
      s += HexDigit(c);
    }
  }
  return s;
}

std::shared_ptr<SharedSegment> SharedSegment::Open(const std::string& shmName, std::size_t size,
                                                   bool mayCreate, bool* created, const Setup& setup) {
  // Measured after escaping, which can triple the length of a name.
  if (shmName.size() > 250) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // The SharedSegment destructor takes NamespaceLock itself, so dropping the last reference while
  // this function holds it would deadlock.
  std::shared_ptr<SharedSegment> open;   // declared first: a failed open drops it after the lock
  NamespaceLock lock;
  if (!lock.Held()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = Mapped().find(shmName);
  if (it != Mapped().end()) open = it->second.lock();
  if (open) {
    // A smaller request is fine. With a setup callback the memory is a typed block, so a segment
    // that is too small counts as the wrong kind of object; for plain memory it is a bad size.
    DWORD err = size > open->size_ ? (setup ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER)
                : setup           ? setup(open->mem_, false)
                                  : ERROR_SUCCESS;
    if (err != ERROR_SUCCESS) {
      SetLastError(err);
      return nullptr;
    }
    if (created) *created = false;
    return open;
  }
  std::shared_ptr<SharedSegment> seg(MapNew(shmName, size, mayCreate, created, setup));
  // May replace an expired entry whose segment has not finished its destructor yet; that
  // destructor then leaves the new entry alone.
  if (seg) Mapped()[shmName] = seg;
  return seg;
}

SharedSegment* SharedSegment::MapNew(const std::string& shmName, std::size_t size, bool mayCreate,
                                     bool* created, const Setup& setup) {
  int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  if (!OwnedPrivately(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Nobody else holds it: new, or left over by processes that died.
  bool fresh = flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Removes the name only when no one else holds the segment; closing the descriptor also drops
  // its flock. The error is converted before the call, so shm_unlink and close cannot disturb
  // errno.
  auto fail = [&](DWORD err) -> SharedSegment* {
    if (fresh) shm_unlink(shmName.c_str());
    close(fd);
    SetLastError(err);
    return nullptr;
  };
  // shm_open above creates the name even for a pure open, so this failure also unlinks it again,
  // along with leftovers of dead processes.
  if (fresh && !mayCreate) return fail(ERROR_FILE_NOT_FOUND);
  struct stat st;
  // Cutting a leftover segment to zero first discards its old contents, so it grows back
  // zero-filled.
  if (fresh ? (ftruncate(fd, 0) < 0 || ftruncate(fd, off_t(size)) < 0) : fstat(fd, &st) < 0)
    return fail(ErrnoToWin(errno));
  if (!fresh && std::size_t(st.st_size) < size) {
    if (setup) return fail(ERROR_INVALID_HANDLE);
    if (ftruncate(fd, off_t(size)) < 0) return fail(ErrnoToWin(errno));
  }
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) return fail(ErrnoToWin(errno));
  DWORD err = setup ? setup(mem, fresh) : ERROR_SUCCESS;
  if (err != ERROR_SUCCESS) {
    munmap(mem, size);
    return fail(err);
  }
  // The shared lock is held while the descriptor stays open and marks the segment as in use: it
  // makes the exclusive attempt of the next opener fail. The kernel drops it when a process dies.
  // NamespaceLock covers the change of lock mode, which flock does not make atomic.
  flock(fd, LOCK_SH);
  if (created) *created = fresh;
  return new SharedSegment(shmName, fd, mem, size);
}

SharedSegment::~SharedSegment() {
  NamespaceLock lock;
  auto it = Mapped().find(name_);
  // Another thread may have mapped the name again before this lock was taken; its live entry must
  // stay.
  if (it != Mapped().end() && it->second.expired()) Mapped().erase(it);
  if (!keepMapped_) munmap(mem_, size_);
  // Granted only if no other descriptor holds its shared lock, so the last holder in any process
  // removes the name.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) shm_unlink(name_.c_str());
  close(fd_);
}

// Robust, so that the death of an owner reaches the next locker as EOWNERDEAD instead of blocking
// it forever.
void InitRobustMutex(pthread_mutex_t* m, bool shared, bool recursive) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  if (shared) pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_settype(&a, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK);
  pthread_mutex_init(m, &a);
  pthread_mutexattr_destroy(&a);
}

void InitMonotonicCond(pthread_cond_t* c, bool shared) {
  pthread_condattr_t a;
  pthread_condattr_init(&a);
  pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
  if (shared) pthread_condattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_cond_init(c, &a);
  pthread_condattr_destroy(&a);
}

// Returns true when the lock was taken over from a dead owner. Without the consistent call, the
// next unlock would leave the mutex permanently unusable.
bool LockRobust(pthread_mutex_t* m) {
  if (pthread_mutex_lock(m) != EOWNERDEAD) return false;
  pthread_mutex_consistent(m);
  return true;
}

// The caller must hold m, and holds it again on return, even after a timeout. True only means the
// condition should be tested again, as wake-ups can be spurious.
bool CondWaitUntil(pthread_cond_t* c, pthread_mutex_t* m, const Deadline& deadline) {
  int rc;
  if (deadline.Infinite()) {
    rc = pthread_cond_wait(c, m);
  } else {
    timespec abs = deadline.Abs();
    rc = pthread_cond_clockwait(c, m, CLOCK_MONOTONIC, &abs);
  }
  // Taking the mutex back after the sleep can also find that its owner died, so it is repaired
  // here as in LockRobust.
  if (rc == EOWNERDEAD) pthread_mutex_consistent(m);
  return rc != ETIMEDOUT;
}

}  // namespace plat
