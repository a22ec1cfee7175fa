/*
 * Holds the owner of one semaphore and its queue of waiters, without a lock of its own, so callers
 * must serialise access. SetSem takes the semaphore or joins the queue, and ClearSem passes it to
 * the front waiter. The notified flag travels with each entry and tells whether that client has
 * yet to hear of its ownership.
 */
#include "net_semaphore.h"

#include "hub_utf8.h"

#include <algorithm>

namespace hub {

NetSemaphore::NetSemaphore(std::u16string name, std::u16string owner) : name_(std::move(name)) {
  // Only the name is set: the first owner counts as notified and has CSeq 0.
  owner_.name = std::move(owner);
}

bool NetSemaphore::IsPending(const std::u16string& client) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [&](const SemaphoreOwner& w) { return w.name == client; });
}

void NetSemaphore::SetOwnerNotified() {
  if (!IsFree()) owner_.notified = true;
}

bool NetSemaphore::GetOwner(SemaphoreOwner* owner) const {
  if (IsFree()) {
    *owner = SemaphoreOwner{};
    return false;
  }
  *owner = owner_;
  return true;
}

std::vector<std::u16string> NetSemaphore::GetPendingList() const {
  std::vector<std::u16string> names;
  for (const SemaphoreOwner& w : waiting_) names.push_back(w.name);
  return names;
}

bool NetSemaphore::SetSem(const std::u16string& client, std::uint32_t cseq, HubLog* log) {
  if (IsFree()) {
    // Counts as notified, because the reply to the GET itself carries the grant.
    owner_ = {client, true, cseq};
    return true;
  }
  if (owner_.name == client) {
    HUB_WARNING(log, LOG_Enabled, "Client %s requesting to set already owned NetSemaphore %s",
                ToUtf8(client).c_str(), ToUtf8(name_).c_str());
    return true;
  }
  if (IsPending(client)) {
    HUB_ERROR(log, LOG_Enabled, "SetSem: Client %s already waiting for NetSemaphore %s", ToUtf8(client).c_str(),
              ToUtf8(name_).c_str());
    return false;
  }
  // The entry stays unnotified when ClearSem promotes it, and its CSeq is the one the later grant
  // must answer.
  waiting_.push_back({client, false, cseq});
  HUB_DETAIL(log, "SetSem: Putting Client %s in position %d on Semaphore %s Waiting List", ToUtf8(client).c_str(),
             static_cast<int>(waiting_.size()), ToUtf8(name_).c_str());
  return false;
}

bool NetSemaphore::ClearSem(const std::u16string& client, SemaphoreOwner* newOwner, HubLog* log) {
  if (IsFree()) {
    HUB_DETAIL(log, "Client %s trying to clear free Semaphore %s", ToUtf8(client).c_str(), ToUtf8(name_).c_str());
    return false;
  }
  if (owner_.name != client) {
    HUB_WARNING(log, LOG_Enabled, "Client %s trying to clear Semaphore %s owned by %s", ToUtf8(client).c_str(),
                ToUtf8(name_).c_str(), ToUtf8(owner_.name).c_str());
    return false;
  }
  if (waiting_.empty()) {
    // The default owner has an empty name, which is what IsFree tests.
    owner_ = SemaphoreOwner{};
  } else {
    owner_ = waiting_.front();
    waiting_.pop_front();
  }
  *newOwner = owner_;
  return true;
}

bool NetSemaphore::RemoveFromPendingList(const std::u16string& client, std::uint32_t* cseq) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const SemaphoreOwner& w) { return w.name == client; });
  // *cseq is left untouched when the client was not waiting.
  if (it == waiting_.end()) return false;
  *cseq = it->cseq;
  waiting_.erase(it);
  return true;
}

}  // namespace hub
