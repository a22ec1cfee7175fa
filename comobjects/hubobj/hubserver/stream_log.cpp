/*
 * Prints one log line to standard error, stamped with local time, when the log's level admits it.
 */
#include "stream_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace hub {

void StreamLog::Write(int minLevel, const std::string& text) {
  if (!Wants(minLevel)) return;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the second; the print cuts them to hundredths, so 987 appears as .98.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  // Held across both writes, so another thread's line cannot land before this one's newline.
  std::lock_guard lock(mu_);
  std::fprintf(stderr, "%02d:%02d:%02d.%02d %s", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms / 10),
               text.c_str());
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

}  // namespace hub
