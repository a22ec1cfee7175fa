// The messages other clients sent to this hub client, waiting to be taken:
// urgent ones first, each priority in arrival order, 64 in all.
#pragma once
#include "hub_log.h"
#include "message_parser.h"
#include "platform/window.h"

#include <deque>
#include <mutex>
#include <string>

namespace hub {

class ClientQueueMgr {
 public:
  explicit ClientQueueMgr(HubLog* log = nullptr) : log_(log) {}
  void SetLog(HubLog* log) { log_ = log; }

  // The name incoming messages must be addressed to (at most 1280 units).
  void SetClientName(const std::u16string& name);
  std::u16string ClientName();
  // False when 64 wait or the priority is unknown.
  bool Enqueue(std::uint8_t priority, const ClientMessage& message);
  bool Dequeue(ClientMessage* out);
  int GetCount();
  bool IsEmpty() { return GetCount() == 0; }
  bool IsFull() { return GetCount() >= kClientQueueLimit; }
  void Flush();
  // 0 clears; another window while one is set is refused. A new window is
  // told once at once when messages wait.
  bool SetNotifyWnd(HWND window);
  HWND NotifyWnd();

 private:
  HubLog* log_;
  std::mutex mu_;
  std::u16string name_;
  std::deque<ClientMessage> normal_;
  std::deque<ClientMessage> high_;
  HWND notify_ = 0;
};

}  // namespace hub
