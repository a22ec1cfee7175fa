/*
 * Collects output lines and the scroll extent, which is one and a half times the widest line: 200
 * gives 300. It shrinks only on Reset.
 */
#include "wbshell/output_lines.h"

#include <algorithm>

#include "wbshell/error_line.h"

namespace wb {

int OutputLines::Add(const std::string& line, int width) {
  lines_.push_back(line);
  extent_ = std::max(extent_, width * 3 / 2);
  return extent_;
}

void OutputLines::Reset() {
  lines_.clear();
  extent_ = 0;
}

bool OutputLines::HasErrors() const { return wb::HasErrors(lines_); }

}  // namespace wb
