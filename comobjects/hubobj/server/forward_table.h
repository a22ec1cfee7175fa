// POSTs forwarded to a client and not answered yet: by the destination's
// connection and the CSeq, to the sender's connection. A destination that
// reads but never answers, or leaves, must not make the server hold them
// without end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace hub {

class ForwardTable {
 public:
  // A client's own queue holds 64 messages and it answers each on receipt,
  // so a destination this far behind is not answering.
  static constexpr std::size_t kMaxPerDestination = 1024;

  // Remembers the sender of the destination's POST of that CSeq (replacing
  // one of the same number); false when the destination already holds its
  // most.
  bool Remember(std::uint64_t destination, std::uint32_t cseq, std::uint64_t sender);
  // The sender remembered for the destination's CSeq, forgotten; 0 when none.
  std::uint64_t Take(std::uint64_t destination, std::uint32_t cseq);
  // A destination that left answers nothing more.
  void ForgetDestination(std::uint64_t destination);

 private:
  using Key = std::pair<std::uint64_t, std::uint32_t>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>{}(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
  };

  std::mutex mu_;
  std::unordered_map<Key, std::uint64_t, KeyHash> senders_;
  std::unordered_map<std::uint64_t, std::size_t> held_;   // entries by destination
};

}  // namespace hub
