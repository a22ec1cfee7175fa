/*
 * Holds received client messages in two queues, normal and urgent, behind one mutex. Enqueue picks
 * the queue by priority and Dequeue empties the urgent one first. The queue posts to its window
 * only when one is set while messages wait; for later arrivals the caller of Enqueue posts the
 * notice itself.
 */
#include "client_queue.h"

#include "hub_messages.h"

namespace hub {

void ClientQueueMgr::SetClientName(const std::u16string& name) {
  std::lock_guard lock(mu_);
  name_ = name.substr(0, kInstanceNameChars);
}

std::u16string ClientQueueMgr::ClientName() {
  std::lock_guard lock(mu_);
  return name_;
}

bool ClientQueueMgr::Enqueue(std::uint8_t priority, const ClientMessage& message) {
  std::lock_guard lock(mu_);
  // The limit covers both queues together: with 60 normal and 4 urgent messages waiting, a further
  // urgent one is refused too.
  if (normal_.size() + high_.size() >= static_cast<std::size_t>(kClientQueueLimit)) return false;
  if (priority == PRIORITY_NORMAL) {
    normal_.push_back(message);
  } else if (priority == PRIORITY_URGENT) {
    high_.push_back(message);
  } else {
    HUB_ERROR(log_, LOG_Enabled, "Received message with unknown priority '%d'", priority);
    return false;
  }
  return true;
}

bool ClientQueueMgr::Dequeue(ClientMessage* out) {
  std::lock_guard lock(mu_);
  std::deque<ClientMessage>& from = high_.empty() ? normal_ : high_;
  if (from.empty()) return false;
  *out = std::move(from.front());
  from.pop_front();
  return true;
}

int ClientQueueMgr::GetCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(normal_.size() + high_.size());
}

void ClientQueueMgr::Flush() {
  std::lock_guard lock(mu_);
  normal_.clear();
  high_.clear();
}

bool ClientQueueMgr::SetNotifyWnd(HWND window) {
  std::lock_guard lock(mu_);
  // Setting the same window again is allowed; changing to another needs a call with 0 first.
  if (window && notify_ && notify_ != window) {
    HUB_ERROR(log_, LOG_Enabled, "Multiple NotifyWnd handles being set. Original %d New %d", static_cast<int>(notify_),
              static_cast<int>(window));
    return false;
  }
  notify_ = window;
  // Messages queued while no window was set were not announced, so one post covers them all,
  // however many wait.
  if (window && !(normal_.empty() && high_.empty())) PostMessage(window, HUB_CLIENT_MSG_QUEUED, 0, 0);
  return true;
}

HWND ClientQueueMgr::NotifyWnd() {
  std::lock_guard lock(mu_);
  return notify_;
}

}  // namespace hub
