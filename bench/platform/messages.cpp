// Message queue costs: an empty PeekMessage (no system call), posting on one
// thread, and round trips between two threads by posted and sent messages.
#include "platform/process.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <future>
#include <thread>

namespace {

// A thread whose window answers WM_USER by posting WM_USER + 1 back to the
// thread named in wParam, and returns wParam + 1 to a sent WM_USER + 2.
class EchoThread {
 public:
  EchoThread() {
    std::promise<HWND> ready;
    auto f = ready.get_future();
    // The window is created on the new thread because its messages go to the queue of the thread
    // that made it.
    thread_ = std::thread([&ready] {
      ready.set_value(plat::CreateHiddenWindow("QelBenchEcho", "", &Proc));
      MSG m;
      while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
    });
    // Blocks until the window exists, so callers can post to it as soon as the constructor
    // returns.
    hwnd_ = f.get();
  }
  ~EchoThread() {
    DWORD pid = 0;
    // Quitting goes to the thread's queue, not to the window: GetMessage then returns 0, the loop
    // ends and join can return.
    PostThreadMessage(GetWindowThreadProcessId(hwnd_, &pid), WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND Window() const { return hwnd_; }

 private:
  // Runs on the echo thread for posted and sent messages alike; a sent WM_USER + 2 with wParam 4
  // returns 5 to the sender.
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) PostThreadMessage(DWORD(w), WM_USER + 1, 0, 0);
    if (m == WM_USER + 2) return LRESULT(w + 1);
    return DefWindowProc(h, m, w, l);
  }
  std::thread thread_;
  HWND hwnd_ = 0;
};

void BM_EmptyPeekMessage(benchmark::State& state) {
  MSG m;
  // Drains leftovers first, so that the timed calls find an empty queue.
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}
BENCHMARK(BM_EmptyPeekMessage);

void BM_QueueHasInputEmpty(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::QueueHasInput());
}
BENCHMARK(BM_QueueHasInputEmpty);

void BM_EmptyPeekWithTimerPending(benchmark::State& state) {
  // At 60 seconds the timer stays pending rather than due in a shorter run; without a window, only
  // the returned id can cancel it.
  const UINT_PTR id = SetTimer(0, 0, 60000, nullptr);
  MSG m;
  for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  KillTimer(0, id);
}
BENCHMARK(BM_EmptyPeekWithTimerPending);

void BM_PostAndPeekSameThread(benchmark::State& state) {
  MSG m;
  for (auto _ : state) {
    // A null window posts to the calling thread itself; each iteration takes out the one message
    // it put in, so the queue does not grow.
    PostMessage(0, WM_USER, 1, 2);
    benchmark::DoNotOptimize(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  }
}
BENCHMARK(BM_PostAndPeekSameThread);

void BM_PostedRoundTrip(benchmark::State& state) {
  EchoThread echo;
  const WPARAM me = GetCurrentThreadId();
  MSG m;
  // Peeking makes sure this thread has a message queue before the echo thread posts to it.
  PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  for (auto _ : state) {
    PostMessage(echo.Window(), WM_USER, me, 0);
    // Skips other messages until the reply arrives, which keeps one round trip in flight at a
    // time.
    while (GetMessage(&m, 0, 0, 0) > 0 && m.message != WM_USER + 1) {
    }
  }
}
BENCHMARK(BM_PostedRoundTrip)->UseRealTime();

void BM_SentRoundTrip(benchmark::State& state) {
  EchoThread echo;
  WPARAM i = 0;
  // SendMessage returns only after Proc has run on the other thread, so no reply message is
  // needed.
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(echo.Window(), WM_USER + 2, i++, 0));
}
BENCHMARK(BM_SentRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
