// A network semaphore: free, or owned by one client name with a first-in
// first-out list of waiting clients, each with the CSeq of its queued GET.
#pragma once
#include "hub_log.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace hub {

struct SemaphoreOwner {
  std::u16string name;   // empty: free
  bool notified = true;
  std::uint32_t cseq = 0;
};

class NetSemaphore {
 public:
  NetSemaphore(std::u16string name, std::u16string owner);

  const std::u16string& Name() const { return name_; }
  bool IsFree() const { return owner_.name.empty(); }
  bool IsOwnedBy(const std::u16string& client) const { return !IsFree() && owner_.name == client; }
  bool IsPending(const std::u16string& client) const;
  void SetOwnerNotified();
  // False (and an empty, notified owner) when free.
  bool GetOwner(SemaphoreOwner* owner) const;
  std::vector<std::u16string> GetPendingList() const;

  // Free: the client owns it, true. Owned by the client: true. Owned by
  // another: the client waits at the end of the list (unless it already
  // waits), false.
  bool SetSem(const std::u16string& client, std::uint32_t cseq, HubLog* log);
  // The owner releases: the first waiter becomes owner and is copied out
  // (an empty owner when none waited). False when the client is not the owner.
  bool ClearSem(const std::u16string& client, SemaphoreOwner* newOwner, HubLog* log);
  bool RemoveFromPendingList(const std::u16string& client, std::uint32_t* cseq);

 private:
  std::u16string name_;
  SemaphoreOwner owner_;
  std::deque<SemaphoreOwner> waiting_;
};

}  // namespace hub
