// A thread that runs jobs one after the other, in the order they came.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace speechsim {

class Worker {
 public:
  Worker();
  // Runs the jobs already queued, then ends the thread.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  void Post(std::function<void()> job);
  // Whether the caller is one of the jobs: it must not end the worker itself.
  bool OnItsThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

 private:
  void Run();
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_jobs;
  bool m_quit = false;
  std::thread m_thread;
};

}  // namespace speechsim
