// The lines a running program adds to its log file, taken as they come: each
// call reads on from where the last stopped and gives the lines ended since,
// as the Output window shows a run's log (empty lines left out).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace wb {

class LogTail {
 public:
  explicit LogTail(std::string path) : path_(std::move(path)) {}

  // The lines ended since the last call; 'ended' also gives a last line
  // without its line end, for a program that has ended.
  std::vector<std::string> NewLines(bool ended = false);
  // True once any line was given.
  bool gaveLines() const { return gave_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::uint64_t offset_ = 0;
  std::string pending_;
  bool gave_ = false;
};

}  // namespace wb
