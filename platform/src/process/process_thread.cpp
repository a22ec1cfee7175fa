// Thread handles. Each thread that is given a handle gets a shared state whose
// eventfd is written when the thread ends (from a thread-local guard, so
// threads not started here can be waited for too).
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

struct ThreadState {
  ThreadState() : doneFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~ThreadState() {
    if (doneFd >= 0) close(doneFd);
  }
  std::mutex m;
  std::condition_variable cv;
  DWORD suspendCount = 0;
  DWORD tid = 0;          // 0 until the thread runs
  DWORD exitCode = STILL_ACTIVE;
  bool returned = false;  // exitCode came from the start routine
  int doneFd;
};

// Marks the thread ended when it exits, however it exits.
struct ThreadGuard {
  std::shared_ptr<ThreadState> state;
  ~ThreadGuard() {
    if (!state) return;
    {
      std::lock_guard lock(state->m);
      // A thread that ends without returning from its start routine, for example through
      // pthread_exit, reports 0.
      if (!state->returned) state->exitCode = 0;
    }
    // Written only after exitCode is final, so whoever sees the handle signalled reads the final
    // code. The guard's own reference keeps the state alive until here, even if every handle is
    // closed.
    eventfd_write(state->doneFd, 1);
  }
};
thread_local ThreadGuard t_guard;

// A thread not started by CreateThread gets its state on the first call; later calls on that
// thread return the same one, so all its handles share one end event.
std::shared_ptr<ThreadState> CurrentState() {
  if (!t_guard.state) {
    t_guard.state = std::make_shared<ThreadState>();
    t_guard.state->tid = GetCurrentThreadId();
  }
  return t_guard.state;
}

class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> s) : s_(std::move(s)) {}
  int PollFd() const override { return s_->doneFd; }
  DWORD TryAcquire() override {
    // Polling does not read the eventfd, so an ended thread stays signalled for every waiter.
    pollfd p{s_->doneFd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  ThreadState& State() { return *s_; }

 private:
  std::shared_ptr<ThreadState> s_;
};

struct StartArgs {
  std::shared_ptr<ThreadState> state;
  LPTHREAD_START_ROUTINE start;
  void* param;
};

// Takes ownership of the StartArgs. It publishes the tid before waiting out a suspension, because
// CreateThread blocks until the tid is set; the other order would hang a suspended start. Both
// waits share cv, hence notify_all and a condition on each.
void* ThreadMain(void* raw) {
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(raw));
  t_guard.state = args->state;
  ThreadState& s = *args->state;
  {
    std::unique_lock lock(s.m);
    s.tid = GetCurrentThreadId();
    s.cv.notify_all();
    s.cv.wait(lock, [&] { return s.suspendCount == 0; });
  }
  DWORD code = args->start(args->param);
  std::lock_guard lock(s.m);
  s.exitCode = code;
  s.returned = true;
  return nullptr;
}

// 'failed' is what the caller gets for a bad handle, as the functions differ in it: DWORD(-1) for
// ResumeThread, FALSE for GetExitCodeThread.
template <class F>
auto WithThread(HANDLE h, F f, decltype(f(nullptr)) failed) {
  plat::ObjectRef ref(h);
  auto* t = ref ? ref.As<ThreadObject>() : nullptr;
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failed;
  }
  return f(&t->State());
}

}  // namespace

HANDLE CreateThread(void*, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* param, DWORD flags,
                    DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto state = std::make_shared<ThreadState>();
  if (state->doneFd < 0) {
    plat::SetLastErrorFromErrno();
    return nullptr;
  }
  // Set before the thread exists, so no lock is needed and the thread cannot slip past its
  // suspension.
  state->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so small requests are raised
  // to it; 0 keeps the default.
  if (stackSize > 0) pthread_attr_setstacksize(&attr, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
  pthread_t thread;
  auto* args = new StartArgs{state, start, param};
  int rc = pthread_create(&thread, &attr, ThreadMain, args);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // ThreadMain frees args, but it never ran here.
    delete args;
    SetLastError(plat::ErrnoToWin(rc));
    return nullptr;
  }
  {
    std::unique_lock lock(state->m);
    state->cv.wait(lock, [&] { return state->tid != 0; });
    if (threadId) *threadId = state->tid;
  }
  return plat::RegisterHandle(std::make_unique<ThreadObject>(state));
}

DWORD ResumeThread(HANDLE thread) {
  return WithThread(
      thread,
      [](ThreadState* s) {
        std::lock_guard lock(s->m);
        // Returns the count before the call: 1 means the thread is now let go, 0 that it was not
        // suspended.
        DWORD previous = s->suspendCount;
        if (previous > 0 && --s->suspendCount == 0) s->cv.notify_all();
        return previous;
      },
      DWORD(-1));
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* code) {
  return WithThread(
      thread,
      [code](ThreadState* s) {
        // Gives STILL_ACTIVE until the thread has ended or its start routine has returned; the
        // code can be readable shortly before the handle is signalled.
        std::lock_guard lock(s->m);
        *code = s->exitCode;
        return TRUE;
      },
      FALSE);
}

namespace plat {

HANDLE OpenCurrentThread() { return RegisterHandle(std::make_unique<ThreadObject>(CurrentState())); }

}  // namespace plat
