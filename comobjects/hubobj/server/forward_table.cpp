#include "forward_table.h"

namespace hub {

bool ForwardTable::Remember(std::uint64_t destination, std::uint32_t cseq, std::uint64_t sender) {
  std::lock_guard lock(mu_);
  auto it = senders_.find({destination, cseq});
  if (it != senders_.end()) {
    it->second = sender;
    return true;
  }
  std::size_t& held = held_[destination];
  if (held >= kMaxPerDestination) return false;
  senders_.emplace(Key{destination, cseq}, sender);
  ++held;
  return true;
}

std::uint64_t ForwardTable::Take(std::uint64_t destination, std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  auto it = senders_.find({destination, cseq});
  if (it == senders_.end()) return 0;
  std::uint64_t sender = it->second;
  senders_.erase(it);
  auto held = held_.find(destination);
  if (--held->second == 0) held_.erase(held);
  return sender;
}

void ForwardTable::ForgetDestination(std::uint64_t destination) {
  std::lock_guard lock(mu_);
  if (held_.erase(destination) == 0) return;
  std::erase_if(senders_, [destination](const auto& entry) { return entry.first.first == destination; });
}

}  // namespace hub
