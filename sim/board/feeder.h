// The board's feeder thread: fills the hungry feeds (plays reading ahead)
// outside the board lock, so that the clock's ticks only copy what is ready.
// The feeds are kept under the feeder's own lock, never the board's.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "board/feed.h"

namespace simboard {

class Feeder {
 public:
  Feeder();
  ~Feeder();
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  void Add(std::shared_ptr<Feed> feed);
  void Drop(const Feed* feed);
  void Clear();
  // Ends the thread for good (at exit).
  void Halt();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<const Feed*, std::shared_ptr<Feed>> feeds_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace simboard
