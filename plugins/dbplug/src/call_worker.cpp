#include "call_worker.h"

#include <system_error>

#include "com/classreg.h"

namespace dbp {

CallWorker::~CallWorker() {
  Retire();
  Join();
}

bool CallWorker::Post(Job job) {
  std::lock_guard<std::mutex> g(mu_);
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
    cv_.wait(lk, [this] { return retired_ || !jobs_.empty(); });
    if (jobs_.empty()) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lk.unlock();
    job();
    lk.lock();
  }
  lk.unlock();
  CoUninitialize();
  finished_ = true;
}

}  // namespace dbp
