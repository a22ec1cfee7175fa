#include "worker_pool.h"

void WorkerPool::run(std::function<void()> job) {
  std::lock_guard guard(lock_);
  jobs_.push_back(std::move(job));
  // A thread woken but not yet at the queue still counts as idle: a job
  // beyond the idle threads gets a thread of its own.
  if (jobs_.size() > idle_) threads_.emplace_back(&WorkerPool::loop, this);
  else wake_.notify_one();
}

void WorkerPool::loop() {
  if (setUp_) setUp_();
  std::unique_lock guard(lock_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_) return;
      ++idle_;
      wake_.wait(guard, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    guard.unlock();
    job();
    guard.lock();
  }
}

void WorkerPool::stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& t : threads) t.join();
  std::lock_guard guard(lock_);
  stopping_ = false;
}

int WorkerPool::threads() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(threads_.size());
}

int WorkerPool::idleThreads() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(idle_);
}
