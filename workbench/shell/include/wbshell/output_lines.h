// The Output window's lines: appended one by one by the build and run
// steps, emptied before a build, asked whether a compile reported errors.
// The horizontal scroll range grows to 1.5 times the widest line measured
// since the last reset, so long lines can be scrolled to their end.
#pragma once
#include <string>
#include <vector>

namespace wb {

class OutputLines {
 public:
  // 'width' is the line's measured width in pixels; the result is the new
  // horizontal extent.
  int Add(const std::string& line, int width);
  void Reset();
  bool HasErrors() const;

  const std::vector<std::string>& lines() const { return lines_; }
  int extent() const { return extent_; }

 private:
  std::vector<std::string> lines_;
  int extent_ = 0;
};

}  // namespace wb
