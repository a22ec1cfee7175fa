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

// With the lock held. The feeds are dealt again over the threads.
void Feeder::Start() {
  const size_t index = threads_.size();
  std::vector<Share> shares(index + 1);
  for (Share& share : shares_)
    for (auto& [key, entry] : share) shares[entry.number % shares.size()].emplace(key, std::move(entry));
  shares_.swap(shares);
  threads_.emplace_back([this, index] {
    plat::NameThisThread("simboard-feed");
    Run(index);
  });
}

void Feeder::Add(std::shared_ptr<Feed> feed) {
  std::lock_guard<std::mutex> hold(mutex_);
  const Feed* key = feed.get();
  const size_t number = added_++;
  Share& share = shares_[number % shares_.size()];
  count_ += share.insert_or_assign(key, Entry{std::move(feed), number}).second;
  if (!stop_ && count_ > threads_.size() * kFeedsPerThread && threads_.size() < kMostThreads) Start();
  wake_.notify_all();
}

void Feeder::Drop(const Feed* feed) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (Share& share : shares_) count_ -= share.erase(feed);
}

void Feeder::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  for (Share& share : shares_) share.clear();
  count_ = 0;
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
    for (const auto& [key, entry] : shares_[index])
      if (entry.feed->Hungry()) hungry.push_back(entry.feed);
    lock.unlock();
    // A feed dropped meanwhile stays alive until its fill is over.
    for (const auto& feed : hungry) feed->Fill();
    hungry.clear();
    lock.lock();
    // Without plays the thread sleeps until one starts.
    if (count_ == 0) wake_.wait(lock, [this] { return stop_ || count_ > 0; });
    else wake_.wait_for(lock, kRound);
  }
}

}  // namespace simboard
