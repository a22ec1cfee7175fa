// Events. Unnamed: an eventfd that is readable while set (pollable). Named: a
// state flag, a robust mutex and a condition in shared memory.
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/sync.h"
#include "sync_shared.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Common face of both kinds of event, so that WithEvent can reach either with one cast.
class EventObject : public KernelObject {
 public:
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // Acquiring an auto-reset event used up its signal, so backing out sets it again; a manual-reset
  // event lost nothing.
  void Undo() override {
    if (!manual_) Set();
  }

 protected:
  explicit EventObject(bool manual) : manual_(manual) {}
  bool manual_;
};

class LocalEvent : public EventObject {
 public:
  LocalEvent(int fd, bool manual) : EventObject(manual), fd_(fd) {}
  ~LocalEvent() override { close(fd_); }
  int PollFd() const override { return fd_; }
  // A read takes the whole count, so an auto-reset event wakes one waiter.
  DWORD TryAcquire() override {
    if (!manual_) {
      eventfd_t v;
      // The eventfd is non-blocking, so reading a zero count fails at once and is reported as a
      // timeout.
      return eventfd_read(fd_, &v) == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    // A manual-reset event stays set for other waiters, so readiness is polled with a zero timeout
    // and the count is left alone.
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  // Sets add up in the counter, but one read takes them all: after three sets a read returns 3 and
  // leaves 0, so one auto-reset waiter gets through.
  void Set() override { eventfd_write(fd_, 1); }
  void Reset() override {
    eventfd_t v;
    // Drains the count; on an event that is not set the read fails at once, which is already the
    // wanted state.
    eventfd_read(fd_, &v);
  }

 private:
  int fd_;
};

// The type tag comes first here as in the other shared blocks, so opening a name that belongs to
// another kind of object can be detected.
struct EventBlock {
  plat::SharedType type;
  pthread_mutex_t m;
  pthread_cond_t c;
  int signaled;
  int manual;
};

class NamedEvent : public EventObject {
 public:
  // The manual flag comes from the shared block, not from the caller, so every handle agrees on
  // it. It is read through seg before seg is moved into seg_.
  explicit NamedEvent(std::shared_ptr<plat::SharedSegment> seg)
      : EventObject(static_cast<EventBlock*>(seg->Memory())->manual != 0),
        seg_(std::move(seg)),
        b_(static_cast<EventBlock*>(seg_->Memory())) {}
  // A zero deadline has already passed when Wait tests it, so this only checks the flag under the
  // mutex.
  DWORD TryAcquire() override { return Wait(plat::Deadline(0)); }
  DWORD Wait(const plat::Deadline& deadline) override {
    plat::LockRobust(&b_->m);
    // The flag is tested again after each wake-up, because another waiter may have cleared it
    // first. A timeout ends the loop, yet the flag is read once more below, so a set that arrives
    // with the timeout still counts.
    while (!b_->signaled && !deadline.Passed() && plat::CondWaitUntil(&b_->c, &b_->m, deadline)) {
    }
    bool ok = b_->signaled != 0;
    if (ok && !b_->manual) b_->signaled = 0;
    pthread_mutex_unlock(&b_->m);
    return ok ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  void Set() override { Store(1); }
  void Reset() override { Store(0); }

 private:
  void Store(int state) {
    plat::LockRobust(&b_->m);
    b_->signaled = state;
    // A manual-reset event has to release all its waiters; for an auto-reset one, Wait lets the
    // first through and the rest sleep again.
    if (state) pthread_cond_broadcast(&b_->c);
    pthread_mutex_unlock(&b_->m);
  }
  std::shared_ptr<plat::SharedSegment> seg_;
  EventBlock* b_;
};

HANDLE OpenNamedEvent(const char* name, bool mayCreate, bool manual, bool initial) {
  bool created = false;
  auto seg = plat::SharedSegment::Open(
      plat::SharedName("", name), sizeof(EventBlock), mayCreate, &created,
      [&](void* mem, bool fresh) -> DWORD {
        auto* b = static_cast<EventBlock*>(mem);
        // An event already in use keeps its state: only the type is checked, and initial and
        // manual are ignored.
        if (!fresh) return b->type == plat::SharedType::Event ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
        b->type = plat::SharedType::Event;
        plat::InitRobustMutex(&b->m, true, false);
        plat::InitMonotonicCond(&b->c, true);
        b->signaled = initial;
        b->manual = manual;
        return ERROR_SUCCESS;
      });
  if (!seg) return nullptr;
  HANDLE h = plat::RegisterHandle(std::make_unique<NamedEvent>(std::move(seg)));
  // Set last, so a create that found an existing event returns a valid handle together with
  // ERROR_ALREADY_EXISTS.
  SetLastError(created || !mayCreate ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

template <class F>
BOOL WithEvent(HANDLE h, F f) {
  plat::ObjectRef ref(h);
  if (!ref) return FALSE;
  auto* ev = ref.As<EventObject>();
  // A live handle of another kind, such as a semaphore, passes ObjectRef but fails the cast.
  if (!ev) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  f(ev);
  return TRUE;
}

}  // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name) {
  if (name) return OpenNamedEvent(name, true, manualReset, initialState);
  int fd = eventfd(initialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    plat::SetLastErrorFromErrno();
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return plat::RegisterHandle(std::make_unique<LocalEvent>(fd, manualReset));
}

HANDLE OpenEvent(DWORD, BOOL, const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenNamedEvent(name, false, false, false);
}

BOOL SetEvent(HANDLE ev) {
  return WithEvent(ev, [](EventObject* e) { e->Set(); });
}

BOOL ResetEvent(HANDLE ev) {
  return WithEvent(ev, [](EventObject* e) { e->Reset(); });
}
