// The feeder thread's rounds.
#include "board/feeder.h"

#include <chrono>
#include <vector>

#include "platform/thread_name.h"

namespace simboard {
namespace {

// A feed keeps several rounds of audio ahead: a round every tick or so is plenty.
constexpr auto kRound = std::chrono::milliseconds(10);

}  // namespace

Feeder::Feeder() {
  thread_ = std::thread([this] {
    plat::NameThisThread("simboard-feed");
    Run();
  });
}

Feeder::~Feeder() { Halt(); }

void Feeder::Add(std::shared_ptr<Feed> feed) {
  std::lock_guard<std::mutex> hold(mutex_);
  feeds_.emplace(feed.get(), std::move(feed));
  wake_.notify_one();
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
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void Feeder::Run() {
  std::vector<std::shared_ptr<Feed>> hungry;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    for (const auto& [key, feed] : feeds_)
      if (feed->Hungry()) hungry.push_back(feed);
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
