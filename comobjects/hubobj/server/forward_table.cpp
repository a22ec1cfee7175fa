#include "forward_table.h"

namespace hub {

bool ForwardTable::Remember(std::uint64_t destination, std::uint32_t cseq, std::uint64_t sender,
                            std::uint64_t* replaced) {
  std::lock_guard lock(mu_);
  Senders& senders = byDestination_[destination];
  auto it = senders.find(cseq);
  if (replaced) *replaced = it == senders.end() ? 0 : it->second;
  if (it != senders.end()) {
    it->second = sender;
    return true;
  }
  if (senders.size() >= kMaxPerDestination) return false;
  senders.emplace(cseq, sender);
  return true;
}

void ForwardTable::Withdraw(std::uint64_t destination, std::uint32_t cseq, std::uint64_t replaced) {
  if (replaced) {
    Remember(destination, cseq, replaced);
    return;
  }
  Take(destination, cseq);
}

std::uint64_t ForwardTable::Take(std::uint64_t destination, std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  auto dest = byDestination_.find(destination);
  if (dest == byDestination_.end()) return 0;
  auto it = dest->second.find(cseq);
  if (it == dest->second.end()) return 0;
  std::uint64_t sender = it->second;
  dest->second.erase(it);
  if (dest->second.empty()) byDestination_.erase(dest);
  return sender;
}

void ForwardTable::ForgetDestination(std::uint64_t destination) {
  std::lock_guard lock(mu_);
  byDestination_.erase(destination);
}

}  // namespace hub
