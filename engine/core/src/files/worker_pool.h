// Threads that run jobs and then wait for the next one instead of ending: a
// job goes to an idle thread, or to a new one when every thread is busy, so
// jobs given at once run at once and a steady load creates no threads.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // 'setUp' runs on each thread when it starts (a lower priority, say).
  explicit WorkerPool(std::function<void()> setUp = {}) : setUp_(std::move(setUp)) {}
  ~WorkerPool() { stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void run(std::function<void()> job);
  // Waits for every job given so far and ends the threads; the pool can be
  // used again afterwards.
  void stop();
  int threads() const;
  int idleThreads() const;

 private:
  void loop();

  std::function<void()> setUp_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};
