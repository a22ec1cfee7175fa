// Latency of an event posted to a device from a foreign thread until the
// device handles it on its owner thread (the owner pumps its queue with
// GetMessage). One event in flight at a time; p50 and p99 in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "client/bench_env.h"
#include "platform/process.h"
#include "platform/window.h"
#include "velim/dev.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"
#include "velim/event.h"
#include "velim/routerinfo.h"

namespace {

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The stamp is the steady-clock time at posting. CopyFrom has to carry it over, since a copy left
// at 0 would show the whole clock reading as its latency.
class StampEvent : public TEvent<StampEvent> {
 public:
  StampEvent() = default;
  explicit StampEvent(int64_t s) : stamp(s) {}
  bool CopyFrom(const StampEvent& other) override {
    stamp = other.stamp;
    return true;
  }
  bool Describe(char*, int, int* needed) const override {
    *needed = 1;
    return true;
  }
  int64_t stamp = 0;
};

// The rows without a command are the steps the device takes by itself: DoOpen and DoClose call
// SetState at once, moving Opening to Idle and Closing to Closed.
const STATETABLEROW kRows[] = {
    {DEVSTATE_Closed, COMMAND_Open, DEVSTATE_Opening},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Closed},
    {DEVSTATE_Idle, COMMAND_Close, DEVSTATE_Closing},
    {DEVSTATE_Closing, COMMAND_NONE, DEVSTATE_Closed},
};

// A device whose technology does nothing but time the events it receives.
class BenchDev : public CDev {
 public:
  RESTYPE GetResType() override { return RESTYPE_Media; }
  TECHTYPE GetTechType() override { return TECHTYPE_SimMedia; }
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override { return true; }
  bool DoAbort() override { return true; }
  bool DoEventNotify(const CEvent& event) override {
    // The cast holds because this benchmark posts nothing but StampEvent. The clock is read before
    // push_back runs, so growth of the vector is not part of this sample.
    latencies.push_back(NowNs() - static_cast<const StampEvent&>(event).stamp);
    // Counted after the push, with release order: a thread that reads the new count with acquire
    // also sees the latency stored before it.
    handled.fetch_add(1, std::memory_order_release);
    return true;
  }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    static TRouterInfoFactory<CRouterInfo> f;
    *factory = &f;
    return true;
  }
  bool DoListen(TECHTYPE, int) override { return false; }
  bool DoUnlisten() override { return false; }
  bool GetStateTable(const STATETABLEROW** rows, int* count) override {
    *rows = kRows;
    *count = static_cast<int>(std::size(kRows));
    return true;
  }
  std::vector<int64_t> latencies;  // owner thread only
  std::atomic<int> handled{0};
};

// The device manager's part for one device of technology index 0.
std::atomic<bool> g_closed{false};
bool BenchTechToRes(TECHTYPE, int index, RESTYPE* res, int* resIndex) {
  *res = RESTYPE_Media;
  *resIndex = index;
  return true;
}
bool BenchCloseCallBack(CDev* dev) {
  // The device is gone after this line. The flag set next ends the owner thread's second pump
  // loop, which does not touch the device again.
  delete dev;
  g_closed = true;
  return true;
}

// Opens the device on its own thread and pumps that thread's queue.
class OwnerThread {
 public:
  OwnerThread() {
    std::promise<BenchDev*> ready;
    auto opened = ready.get_future();
    // Started in the constructor's body, when threadId_ and dev_, declared after thread_, are
    // already initialised.
    thread_ = std::thread([this, &ready] {
      threadId_ = GetCurrentThreadId();
      auto* dev = new BenchDev;
      if (!dev->Open(0, &monitor_)) {
        delete dev;
        dev = nullptr;
      }
      // A failed open hands over null, yet the thread goes on pumping, so the destructor ends it
      // the same way in both cases.
      ready.set_value(dev);
      MSG m;
      while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
      // WM_QUIT has ended the loop above. Closing may need further messages, so the queue is
      // pumped again until BenchCloseCallBack sets g_closed.
      if (dev && dev->CloseCommand())
        while (!g_closed && GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
    });
    dev_ = opened.get();
  }
  ~OwnerThread() {
    while (!PostThreadMessage(threadId_, WM_QUIT, 0, 0)) std::this_thread::yield();
    thread_.join();
  }
  BenchDev* Dev() const { return dev_; }

 private:
  CDevMonitor monitor_;
  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  BenchDev* dev_ = nullptr;
};

int64_t Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // With 10 samples, p = 0.99 gives 9.9, cut to index 9, the largest; p = 0.50 gives index 5. The
  // min keeps p = 1 inside the vector.
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_EventPostToOwnerThread(benchmark::State& state) {
  DevLink link;
  link.TechToRes = &BenchTechToRes;
  link.DevCloseCallBack = &BenchCloseCallBack;
  SetDevLink(link);
  // The library may call this function several times; a flag left true by an earlier run would
  // stop the closing pump early.
  g_closed = false;
  OwnerThread owner;
  BenchDev* dev = owner.Dev();
  if (!dev) {
    state.SkipWithError("the device did not open");
    return;
  }
  int sent = 0;
  for (auto _ : state) {
    if (!dev->OnTechEvent(StampEvent(NowNs()))) {
      state.SkipWithError("the event could not be posted");
      break;
    }
    ++sent;
    while (dev->handled.load(std::memory_order_acquire) < sent) std::this_thread::yield();
  }
  // The owner thread is idle now: every handled event is in the list.
  state.counters["p50_us"] = static_cast<double>(Percentile(dev->latencies, 0.50)) / 1000.0;
  // Both percentiles are read before 'owner' goes out of scope, as its destructor closes the
  // device that holds the list.
  state.counters["p99_us"] = static_cast<double>(Percentile(dev->latencies, 0.99)) / 1000.0;
}
BENCHMARK(BM_EventPostToOwnerThread)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (velimbench::UsePrivateDirs().empty()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
