/*
 * Polls a run's log file on a timer and passes new lines to a callback. Follow starts a run and
 * Finish ends it; tail_ is set only between the two, and the timer runs only then, so Show can use
 * it unchecked.
 */
#include "run_output.h"

#include <filesystem>

#include "platform/path.h"
#include "wbbuild/compile_log.h"

namespace wb {
namespace {
constexpr int kPollMs = 200;
}  // namespace

CRunOutput::CRunOutput(std::function<void(const std::string&)> addLine) : addLine_(std::move(addLine)) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] { Show(false); });
}

void CRunOutput::Follow(const std::string& path, const std::string& runtimeLog) {
  // Closes a run still being followed, so its last lines come before the new run's.
  Finish();
  tail_ = std::make_unique<LogTail>(path);
  runtimeLog_ = runtimeLog;
  poll_.start();
}

void CRunOutput::Finish() {
  if (!tail_) return;
  poll_.stop();
  Show(true);
  std::error_code ec;
  // Must come before the reset, as the path is held by the tail.
  if (!tail_->gaveLines()) std::filesystem::remove(tail_->path(), ec);
  tail_.reset();
  std::string log;
  plat::ReadWholeFile(runtimeLog_, log);
  for (const std::string& line : RuntimeErrorLines(log)) addLine_(line);
}

void CRunOutput::Show(bool ended) {
  for (const std::string& line : tail_->NewLines(ended)) addLine_(line);
}

}  // namespace wb
