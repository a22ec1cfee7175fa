// The server program's log: time-stamped lines on standard error.
#pragma once
#include "hub_log.h"

#include <mutex>

namespace hub {

class StreamLog final : public HubLog {
 public:
  explicit StreamLog(int level) : level_(level) {}
  bool Wants(int minLevel) override { return minLevel <= level_; }
  void Write(int minLevel, const std::string& text) override;

 private:
  int level_;
  std::mutex mu_;
};

}  // namespace hub
