/*
 * Reads what was added to a log since the last call and holds back an unended line in pending_
 * until its end arrives.
 */
#include "wbbuild/log_tail.h"

#include <algorithm>
#include <fstream>

#include "wbbuild/compile_log.h"

namespace wb {

std::vector<std::string> LogTail::NewLines(bool ended) {
  std::ifstream in(path_, std::ios::binary);
  in.seekg(0, std::ios::end);
  // A file that does not open gives -1 here, taken as size 0, so a log not yet made just has no
  // lines.
  const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  // A log made anew starts again from its beginning.
  if (size < offset_) offset_ = 0, pending_.clear();
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string added(size - offset_, '\0');
  in.read(added.data(), static_cast<std::streamsize>(added.size()));
  added.resize(static_cast<std::size_t>(in.gcount()));
  // Moves on by the bytes really read, so a short read is made up by the next call.
  offset_ += added.size();
  pending_ += added;
  std::size_t cut = pending_.size();
  if (!ended) {
    const std::size_t eol = pending_.rfind('\n');
    // With "ok\npart" pending, cut is 3: "ok" is given and "part" stays.
    cut = eol == std::string::npos ? 0 : eol + 1;
  }
  LogLines lines = ScanRunLog(std::string_view(pending_).substr(0, cut));
  pending_.erase(0, cut);
  gave_ |= !lines.lines.empty();
  return lines.lines;
}

}  // namespace wb
