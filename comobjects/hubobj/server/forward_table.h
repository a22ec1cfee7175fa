// POSTs forwarded to a client and not answered yet: by the destination's
// connection and the CSeq, to the sender's connection. A destination that
// reads but never answers, or leaves, must not make the server hold them
// without end; one that leaves costs the server only its own entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace hub {

class ForwardTable {
 public:
  // A client's own queue holds 64 messages and it answers each on receipt,
  // so a destination this far behind is not answering.
  static constexpr std::size_t kMaxPerDestination = 1024;

  // Remembers the sender of the destination's POST of that CSeq, replacing
  // one of the same number (*replaced gets it, 0 when none); false when the
  // destination already holds its most.
  bool Remember(std::uint64_t destination, std::uint32_t cseq, std::uint64_t sender,
                std::uint64_t* replaced = nullptr);
  // Undoes a Remember whose forward the destination could not take.
  void Withdraw(std::uint64_t destination, std::uint32_t cseq, std::uint64_t replaced);
  // The sender remembered for the destination's CSeq, forgotten; 0 when none.
  std::uint64_t Take(std::uint64_t destination, std::uint32_t cseq);
  // A destination that left answers nothing more.
  void ForgetDestination(std::uint64_t destination);
  // The forwards not answered yet, of every destination.
  std::size_t Pending();

 private:
  using Senders = std::unordered_map<std::uint32_t, std::uint64_t>;   // by CSeq
  // A destination's forwards, and the entries of answered ones kept for the
  // next (as many as a client's queue holds), so that a forward allocates
  // nothing; all kept until the destination leaves.
  struct Destination {
    static constexpr std::size_t kSpare = 64;
    Senders senders;
    std::vector<Senders::node_type> spare;
  };

  std::mutex mu_;
  std::unordered_map<std::uint64_t, Destination> byDestination_;
};

}  // namespace hub
