/*
 * A mutex-guarded queue feeds one thread, which waits on a condition variable and runs each job
 * with the lock released, so a job may itself post.
 */
#include "worker.h"

namespace speechsim {

Worker::Worker() : m_thread([this] { Run(); }) {}

Worker::~Worker() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void Worker::Post(std::function<void()> job) {
  {
    std::lock_guard guard(m_lock);
    m_jobs.push_back(std::move(job));
  }
  m_changed.notify_all();
}

void Worker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock guard(m_lock);
      m_changed.wait(guard, [&] { return m_quit || !m_jobs.empty(); });
      // Empty here means m_quit is set, so jobs still queued run first.
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job();
  }
}

}  // namespace speechsim
