// The feeder threads' rounds.
#include "board/feeder.h"

#include <algorithm>
#include <chrono>

#include "platform/thread_name.h"

namespace simboard {
namespace {

// A feed keeps several rounds of audio ahead: a round every tick or so is plenty.
constexpr auto kRound = std::chrono::milliseconds(10);
// What one thread keeps ahead at a few tens of percent of a core.
constexpr size_t kFeedsPerThread = 1000;
constexpr size_t kMostThreads = 4;

}  // namespace

Feeder::Feeder() {
  std::lock_guard<std::mutex> hold(mutex_);
  Start();
}

Feeder::~Feeder() { Halt(); }

// With the lock held.
void Feeder::Start() {
  const size_t index = threads_.size();
  threads_.emplace_back([this, index] {
    plat::NameThisThread("simboard-feed");
    Run(index);
  });
}

void Feeder::Add(std::shared_ptr<Feed> feed) {
  std::lock_guard<std::mutex> hold(mutex_);
  const Feed* key = feed.get();
  feeds_[key] = Entry{std::move(feed), added_++};
  if (!stop_ && feeds_.size() > threads_.size() * kFeedsPerThread && threads_.size() < kMostThreads) Start();
  wake_.notify_all();
}

void Feeder::Drop(const Feed* feed) {
  std::lock_guard<std::mutex> hold(mutex_);
  feeds_.erase(feed);
}

void Feeder::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  feeds_.clear();
}

void Feeder::Halt() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
    threads.swap(threads_);
    wake_.notify_all();
  }
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
}

// A feed moves to another thread when threads are added; one filled by two
// threads at once fills only once (Feed::Fill sees the other's fill).
void Feeder::Run(size_t index) {
  std::vector<std::shared_ptr<Feed>> hungry;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    const size_t threads = std::max<size_t>(threads_.size(), 1);
    for (const auto& [key, entry] : feeds_)
      if (entry.number % threads == index && entry.feed->Hungry()) hungry.push_back(entry.feed);
    lock.unlock();
    // A feed dropped meanwhile stays alive until its fill is over.
    for (const auto& feed : hungry) feed->Fill();
    hungry.clear();
    lock.lock();
    // Without plays the thread sleeps until one starts.
    if (feeds_.empty()) wake_.wait(lock, [this] { return stop_ || !feeds_.empty(); });
    else wake_.wait_for(lock, kRound);
  }
}

}  // namespace simboard
