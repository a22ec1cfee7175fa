/*
 * Routes each final answer back to the connection that sent the POST. Remember files the sender,
 * Take hands it out once, and Withdraw puts back what was there before, working only through those
 * two. Map nodes freed by Take go to the destination's spare list and are refilled by a later
 * Remember.
 */
#include "forward_table.h"

namespace hub {

bool ForwardTable::Remember(std::uint64_t destination, std::uint32_t cseq, std::uint64_t sender,
                            std::uint64_t* replaced) {
  std::lock_guard lock(mu_);
  Destination& d = byDestination_[destination];
  auto it = d.senders.find(cseq);
  if (replaced) *replaced = it == d.senders.end() ? 0 : it->second;
  if (it != d.senders.end()) {
    it->second = sender;
    return true;
  }
  // Only a new CSeq counts against the cap; a repeated one was replaced above, even with 1024
  // entries held.
  if (d.senders.size() >= kMaxPerDestination) return false;
  if (d.spare.empty()) {
    d.senders.emplace(cseq, sender);
    return true;
  }
  Senders::node_type entry = std::move(d.spare.back());
  d.spare.pop_back();
  // A node's key can be changed only while it is outside the map.
  entry.key() = cseq;
  entry.mapped() = sender;
  d.senders.insert(std::move(entry));
  return true;
}

void ForwardTable::Withdraw(std::uint64_t destination, std::uint32_t cseq, std::uint64_t replaced) {
  // The lock must not be held here, since Remember and Take lock mu_ themselves.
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
  Destination& d = dest->second;
  Senders::node_type entry = d.senders.extract(cseq);
  if (entry.empty()) return 0;
  const std::uint64_t sender = entry.mapped();
  if (d.spare.size() < Destination::kSpare) d.spare.push_back(std::move(entry));
  return sender;
}

void ForwardTable::ForgetDestination(std::uint64_t destination) {
  std::lock_guard lock(mu_);
  byDestination_.erase(destination);
}

std::size_t ForwardTable::Pending() {
  std::lock_guard lock(mu_);
  std::size_t n = 0;
  for (const auto& [id, d] : byDestination_) n += d.senders.size();
  return n;
}

}  // namespace hub
