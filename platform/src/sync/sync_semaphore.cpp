// Semaphores. Unnamed: an eventfd in semaphore mode (pollable) with the count
// kept beside it. Named: a count, a robust mutex and a condition in shared
// memory.
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/sync.h"
#include "sync_shared.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>

namespace {

// Common face of both kinds of semaphore, so that ReleaseSemaphore can reach either with one cast.
class SemaphoreObject : public KernelObject {
 public:
  // Adds 'count' unless that passes the maximum; *previous gets the old count.
  virtual bool Release(LONG count, LONG* previous) = 0;
};

// Compares with the room left, so the sum is never formed and cannot overflow: with current
// 2147483646 and maximum 2147483647, adding 5 is tested as 5 <= 1 and refused. Relies on 0 <=
// current <= maximum.
bool Fits(LONG current, LONG add, LONG maximum) { return add > 0 && add <= maximum - current; }

// The eventfd counter and count_ change together under m_. The descriptor serves poll, while
// count_ gives the previous count and the room left, which the eventfd cannot tell without being
// read.
class LocalSemaphore : public SemaphoreObject {
 public:
  LocalSemaphore(int fd, LONG initial, LONG maximum) : fd_(fd), count_(initial), max_(maximum) {
    if (initial > 0) eventfd_write(fd_, eventfd_t(initial));
  }
  ~LocalSemaphore() override { close(fd_); }
  int PollFd() const override { return fd_; }
  DWORD TryAcquire() override {
    std::lock_guard lock(m_);
    eventfd_t v;
    // In semaphore mode a successful read takes exactly one unit. The descriptor is non-blocking,
    // so a count of zero fails at once instead of sleeping with m_ held.
    if (eventfd_read(fd_, &v) < 0) return WAIT_TIMEOUT;
    --count_;
    return WAIT_OBJECT_0;
  }
  void Undo() override { Release(1, nullptr); }
  bool Release(LONG count, LONG* previous) override {
    std::lock_guard lock(m_);
    // A refused release changes nothing: neither the count nor *previous is written.
    if (!Fits(count_, count, max_)) return false;
    if (previous) *previous = count_;
    count_ += count;
    eventfd_write(fd_, eventfd_t(count));
    return true;
  }

 private:
  std::mutex m_;
  int fd_;
  LONG count_;
  LONG max_;
};

struct SemaphoreBlock {
  plat::SharedType type;
  pthread_mutex_t m;
  pthread_cond_t c;
  LONG count;
  LONG max;
};

class NamedSemaphore : public SemaphoreObject {
 public:
  explicit NamedSemaphore(std::shared_ptr<plat::SharedSegment> seg)
      : seg_(std::move(seg)), b_(static_cast<SemaphoreBlock*>(seg_->Memory())) {}
  // A zero deadline has already passed when Wait tests it, so this takes a unit if there is one
  // and does not sleep.
  DWORD TryAcquire() override { return Wait(plat::Deadline(0)); }
  DWORD Wait(const plat::Deadline& deadline) override {
    plat::LockRobust(&b_->m);
    // A woken waiter may find that others took the units first, so the count is tested again
    // before each sleep and once more after a timeout.
    while (b_->count == 0 && !deadline.Passed() && plat::CondWaitUntil(&b_->c, &b_->m, deadline)) {
    }
    bool ok = b_->count > 0;
    if (ok) --b_->count;
    pthread_mutex_unlock(&b_->m);
    return ok ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  void Undo() override { Release(1, nullptr); }
  bool Release(LONG count, LONG* previous) override {
    plat::LockRobust(&b_->m);
    bool ok = Fits(b_->count, count, b_->max);
    if (ok) {
      if (previous) *previous = b_->count;
      b_->count += count;
      // One release can satisfy several waiters: adding 3 with five asleep wakes all five, three
      // take a unit and two sleep again.
      pthread_cond_broadcast(&b_->c);
    }
    pthread_mutex_unlock(&b_->m);
    return ok;
  }

 private:
  std::shared_ptr<plat::SharedSegment> seg_;
  SemaphoreBlock* b_;
};

HANDLE OpenNamedSemaphore(const char* name, bool mayCreate, LONG initial, LONG maximum) {
  bool created = false;
  auto seg = plat::SharedSegment::Open(
      plat::SharedName("", name), sizeof(SemaphoreBlock), mayCreate, &created,
      [&](void* mem, bool fresh) -> DWORD {
        auto* b = static_cast<SemaphoreBlock*>(mem);
        // A semaphore already in use keeps its count and maximum; the values passed by this caller
        // are ignored.
        if (!fresh) return b->type == plat::SharedType::Semaphore ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
        b->type = plat::SharedType::Semaphore;
        plat::InitRobustMutex(&b->m, true, false);
        plat::InitMonotonicCond(&b->c, true);
        b->count = initial;
        b->max = maximum;
        return ERROR_SUCCESS;
      });
  if (!seg) return nullptr;
  HANDLE h = plat::RegisterHandle(std::make_unique<NamedSemaphore>(std::move(seg)));
  SetLastError(created || !mayCreate ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

}  // namespace

HANDLE CreateSemaphore(void*, LONG initial, LONG maximum, const char* name) {
  // Checked before the name is used, so a bad range fails even when the named semaphore already
  // exists. It also sets up the range that Fits relies on.
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (name) return OpenNamedSemaphore(name, true, initial, maximum);
  // Starts at zero because the LocalSemaphore constructor writes the initial count.
  int fd = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    plat::SetLastErrorFromErrno();
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return plat::RegisterHandle(std::make_unique<LocalSemaphore>(fd, initial, maximum));
}

HANDLE OpenSemaphore(DWORD, BOOL, const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The 0 and 1 are never stored: without mayCreate a fresh segment is refused before the setup
  // callback runs.
  return OpenNamedSemaphore(name, false, 0, 1);
}

BOOL ReleaseSemaphore(HANDLE sem, LONG count, LONG* previous) {
  plat::ObjectRef ref(sem);
  if (!ref) return FALSE;
  auto* s = ref.As<SemaphoreObject>();
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Rejected here so that a false result from Release can only mean the maximum would be passed,
  // which is what ERROR_TOO_MANY_POSTS reports.
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (s->Release(count, previous)) return TRUE;
  SetLastError(ERROR_TOO_MANY_POSTS);
  return FALSE;
}
