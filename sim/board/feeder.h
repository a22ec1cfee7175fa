// The board's feeder threads: fill the hungry feeds (plays reading ahead)
// outside the board lock, so that the clock's ticks only copy what is ready.
// The feeds are kept under the feeder's own lock, never the board's. One
// thread to start with, another for each further share of feeds, each
// filling its own share and looking at no other.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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
  struct Entry {
    std::shared_ptr<Feed> feed;
    size_t number;  // its share: the number modulo the threads
  };
  using Share = std::unordered_map<const Feed*, Entry>;
  void Start();
  void Run(size_t index);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Share> shares_;  // one a thread
  size_t count_ = 0;
  size_t added_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace simboard
