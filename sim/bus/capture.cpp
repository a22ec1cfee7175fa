// Captured audio.
#include "bus/capture.h"

#include <algorithm>

namespace simboard {

void Capture::Add(const AudioFormat& format, const char* data, size_t n) {
  // What still fits, never below zero even if the limit was lowered under the size already kept.
  // With limit 100 and size 95, 10 bytes keep 5 and drop 5.
  long keep = std::clamp(limit_ - size_, 0L, static_cast<long>(n));
  dropped_ += static_cast<long>(n) - keep;
  if (keep == 0) return;
  if (segments_.empty() || segments_.back().first != format) segments_.emplace_back(format, std::string());
  segments_.back().second.append(data, static_cast<size_t>(keep));
  size_ += keep;
}

std::string Capture::Bytes() const {
  std::string all;
  for (const auto& [format, bytes] : segments_) all += bytes;
  return all;
}

// The limit stays in force.
void Capture::Clear() {
  segments_.clear();
  size_ = dropped_ = 0;
}

}  // namespace simboard
