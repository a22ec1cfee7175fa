// The workers of the open connections, found by connection, and those of
// closed connections until their threads have ended.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "call_worker.h"

namespace dbp {

class CallWorkers {
 public:
  // Queues a call on the worker of 'connection' (null: the worker of calls
  // made before there is one), starting it when needed. False when no
  // thread could be started.
  bool Post(const void* connection, CallWorker::Job job);
  // The connection is gone: its worker ends after its queued calls.
  void Retire(const void* connection);
  // Ends every worker, waiting up to 'patience' for their last calls; a
  // thread still busy then is left to end alone.
  void StopAll(std::chrono::milliseconds patience);

 private:
  void Reap();
  std::mutex mu_;
  std::map<const void*, std::unique_ptr<CallWorker>> live_;
  std::vector<std::unique_ptr<CallWorker>> retired_;
};

}  // namespace dbp
