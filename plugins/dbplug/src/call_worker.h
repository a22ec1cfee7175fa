// One connection's worker: a thread, started with the first call it is
// given, that runs its calls one after the other in the order they came.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace dbp {

class CallWorker {
 public:
  using Job = std::function<void()>;
  CallWorker() = default;
  CallWorker(const CallWorker&) = delete;
  CallWorker& operator=(const CallWorker&) = delete;
  ~CallWorker();

  // Queues a call; false when the thread could not be started.
  bool Post(Job job);
  // No further calls: the thread ends once the queued ones have run.
  void Retire();
  // The thread has run its last call (or was never started).
  bool Finished() const { return finished_; }
  // Waits for a finished thread; one still busy is left to end alone.
  void Join();

 private:
  void Run();
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::atomic<bool> queued_{false};   // jobs_ is not empty (read without the lock)
  bool retired_ = false;
  std::atomic<bool> finished_{true};
  std::thread thread_;
};

}  // namespace dbp
