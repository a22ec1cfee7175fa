/*
 * Runs posted jobs on one thread that is created on demand. Post appends to the deque under mu_
 * and signals; Run takes jobs from the front and executes them with the lock dropped, so posting
 * can go on during a call. Between jobs Run spins briefly on queued_ before it sleeps on the
 * condition variable. After Retire the loop ends once the deque is empty.
 */
#include "call_worker.h"

#include <system_error>

#include "com/classreg.h"
#include "platform/spin.h"

namespace dbp {

namespace {
constexpr std::chrono::microseconds kNextCallSpin{100};
}  // namespace

CallWorker::~CallWorker() {
  Retire();
  Join();
}

bool CallWorker::Post(Job job) {
  auto g = plat::LockBriefly(mu_);
  if (!thread_.joinable()) {
    finished_ = false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      finished_ = true;
      return false;
    }
  }
  jobs_.push_back(std::move(job));
  queued_.store(true, std::memory_order_release);
  cv_.notify_one();
  return true;
}

void CallWorker::Retire() {
  std::lock_guard<std::mutex> g(mu_);
  retired_ = true;
  cv_.notify_one();
}

void CallWorker::Join() {
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  if (finished_) thread_.join();
  else thread_.detach();
}

void CallWorker::Run() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    if (jobs_.empty() && !retired_) {
      // A script's next call usually follows within microseconds; the poster
      // still holds the lock for a moment when it shows.
      lk.unlock();
      // The callback itself locks mu_ when it succeeds, hence adopt_lock below.
      const bool got = plat::AwaitHandover(kNextCallSpin, [this] {
        return queued_.load(std::memory_order_acquire) && plat::TryLockBriefly(mu_);
      });
      if (got) lk = std::unique_lock<std::mutex>(mu_, std::adopt_lock);
      else lk.lock();
    }
    cv_.wait(lk, [this] { return retired_ || !jobs_.empty(); });
    if (jobs_.empty()) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.store(!jobs_.empty(), std::memory_order_relaxed);
    lk.unlock();
    job();
    lk = plat::LockBriefly(mu_);
  }
  lk.unlock();
  CoUninitialize();
  // Set last, because Join blocks on the thread only once this is true.
  finished_ = true;
}

}  // namespace dbp
