/*
 * Keeps one worker per connection in live_ and moves it to retired_ when the connection goes. Both
 * containers are guarded by mu_, and Post and Retire use the occasion to reap workers whose
 * threads have ended. StopAll empties both under the lock, then retires the workers and waits
 * without it.
 */
#include "call_workers.h"

#include <algorithm>
#include <thread>

namespace dbp {

bool CallWorkers::Post(const void* connection, CallWorker::Job job) {
  std::lock_guard<std::mutex> g(mu_);
  Reap();
  std::unique_ptr<CallWorker>& w = live_[connection];
  if (!w) w = std::make_unique<CallWorker>();
  return w->Post(std::move(job));
}

void CallWorkers::Retire(const void* connection) {
  std::lock_guard<std::mutex> g(mu_);
  auto it = live_.find(connection);
  if (it == live_.end()) return;
  it->second->Retire();
  // Moved out before the erase, which would otherwise destroy the worker.
  retired_.push_back(std::move(it->second));
  live_.erase(it);
  Reap();
}

// Joins the retired workers whose threads have ended (lock held).
void CallWorkers::Reap() {
  // Busy workers stay at the front in their order; the tail from done on has finished, so joining
  // it is short.
  auto done = std::stable_partition(retired_.begin(), retired_.end(),
                                    [](const std::unique_ptr<CallWorker>& w) { return !w->Finished(); });
  for (auto it = done; it != retired_.end(); ++it) (*it)->Join();
  retired_.erase(done, retired_.end());
}

void CallWorkers::StopAll(std::chrono::milliseconds patience) {
  std::vector<std::unique_ptr<CallWorker>> all;
  {
    std::lock_guard<std::mutex> g(mu_);
    for (auto& [key, w] : live_) retired_.push_back(std::move(w));
    live_.clear();
    all.swap(retired_);
  }
  for (auto& w : all) w->Retire();
  // One deadline for all workers together, not one each.
  auto until = std::chrono::steady_clock::now() + patience;
  auto busy = [&] {
    return std::any_of(all.begin(), all.end(), [](const std::unique_ptr<CallWorker>& w) { return !w->Finished(); });
  };
  while (busy() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (auto& w : all) {
    w->Join();
    // A thread still in a call keeps its worker: it is let go, not freed.
    if (!w->Finished()) (void)w.release();
  }
}

}  // namespace dbp
