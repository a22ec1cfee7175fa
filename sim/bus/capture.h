// A record of audio that passed a point: each run of bytes with its coding,
// up to a byte limit (what comes later is counted, not kept).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "voice/format.h"

namespace simboard {

class Capture {
 public:
  void SetLimit(long limit) { limit_ = limit; }
  void Add(const AudioFormat& format, const char* data, size_t n);
  std::string Bytes() const;
  const std::vector<std::pair<AudioFormat, std::string>>& Segments() const { return segments_; }
  long Dropped() const { return dropped_; }
  void Clear();

 private:
  std::vector<std::pair<AudioFormat, std::string>> segments_;
  long limit_ = 0;
  long size_ = 0;
  long dropped_ = 0;
};

}  // namespace simboard
