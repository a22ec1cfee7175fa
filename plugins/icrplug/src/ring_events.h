// The ring-status events the routing service reported, oldest first, and the
// tasks that wait for the next one. Both live on the plug-in's worker thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>

namespace icr {

struct RingStatusEvent {
  std::int32_t board = 0;
  std::int32_t ring = 0;
  bool status = false;
};

class RingEvents {
 public:
  static constexpr std::size_t kMaxQueued = 256;

  // Queues the event, dropping the oldest beyond the limit, and wakes every
  // waiting task, the lowest number first.
  template <class Wake>
  void Arrived(const RingStatusEvent& e, Wake wake) {
    queue_.push_back(e);
    while (queue_.size() > kMaxQueued) queue_.pop_front();
    std::set<int> woken;
    woken.swap(waiting_);
    for (int task : woken) wake(task);
  }
  const RingStatusEvent* Oldest() const { return queue_.empty() ? nullptr : &queue_.front(); }
  bool Release() {
    if (queue_.empty()) return false;
    queue_.pop_front();
    return true;
  }
  std::size_t Queued() const { return queue_.size(); }
  void Wait(int task) { waiting_.insert(task); }
  // A task that ended waits for nothing any more.
  void Forget(int task) { waiting_.erase(task); }

 private:
  std::deque<RingStatusEvent> queue_;
  std::set<int> waiting_;
};

}  // namespace icr
