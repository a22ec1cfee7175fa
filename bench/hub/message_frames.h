// What the message benchmarks' clients read of the hub's messages: each
// whole message of the stream (its header ends at an empty line, a body of
// its Content-Length follows), its start line and its CSeq number. The
// hub's parser in the clients would make their work most of the process's
// (the relay's clients parse nothing); what the hub does not write (no
// CSeq, a bad number) is refused, so the counts stay honest.
#pragma once
#include "byte_scan.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hubbench {

class MessageFrames {
 public:
  struct Frame {
    std::string_view start;   // the start line; valid until the next Append
    std::uint32_t cseq = 0;
  };

  void Append(const char* bytes, std::size_t n) {
    held_.erase(0, from_);
    from_ = 0;
    held_.append(bytes, n);
  }
  // The next whole message; false when none is whole yet or it is not one
  // the hub writes (Bad() tells).
  bool Next(Frame* frame) {
    if (bad_) return false;
    const std::string_view rest = std::string_view(held_).substr(from_);
    std::size_t lineStart = 0, empty = std::string_view::npos;
    std::uint32_t body = 0;
    bool withCSeq = false;
    hub::ForEachByteOf(rest, 1, '\n', [&](std::size_t lf) {
      const std::size_t end = lf - 1;
      if (rest[end] != '\r') return false;
      if (end == lineStart) {
        empty = end;
        return true;
      }
      const std::string_view line = rest.substr(lineStart, end - lineStart);
      if (lineStart == 0) frame->start = line;
      else if (line.starts_with("CSeq:") || line.starts_with("Cseq:"))
        withCSeq = Number(line.substr(line.rfind(' ') + 1), &frame->cseq);
      else if (line.starts_with(kLength) && !Number(line.substr(kLength.size()), &body))
        bad_ = true;
      lineStart = lf + 1;
      return false;
    });
    if (empty == std::string_view::npos) return false;
    bad_ = bad_ || !withCSeq;
    const std::size_t size = empty + 2 + body;
    if (bad_ || rest.size() < size) return false;
    from_ += size;
    return true;
  }
  bool Bad() const { return bad_; }

 private:
  static constexpr std::string_view kLength = "Content-Length:";

  static bool Number(std::string_view digits, std::uint32_t* out) {
    std::uint64_t v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9' || v > 0xFFFFFFFFu) return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    *out = static_cast<std::uint32_t>(v);
    return !digits.empty() && v <= 0xFFFFFFFFu;
  }

  std::string held_;
  std::size_t from_ = 0;   // what was read of held_
  bool bad_ = false;
};

}  // namespace hubbench
