// The responses a hub client's socket thread has received, by CSeq, until
// the object's thread takes them; and the CSeqs of queued semaphore GETs
// whose final response becomes an event.
#pragma once
#include "hub_log.h"
#include "message_parser.h"
#include "platform/window.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace hub {

class ProtocolQueueMgr {
 public:
  explicit ProtocolQueueMgr(HubLog* log = nullptr) : log_(log) {}
  void SetLog(HubLog* log) { log_ = log; }

  // Copies the response into a free slot; false (logged) when all are taken.
  bool QueueMessage(const MessageParser& response);
  bool HasMessage(std::uint32_t cseq);
  bool GetMsgByCSeqNumber(MessageParser* out, std::uint32_t cseq);
  // The window told of each queued response; 0 clears it. Another window
  // while one is set is refused.
  bool SetNotifyWnd(HWND window);
  HWND NotifyWnd() const { return notify_; }
  // The window told of final responses to watched CSeqs; once set, only the
  // same window is accepted.
  bool SetFinalNotifyWnd(HWND window);
  HWND FinalNotifyWnd() const { return finalNotify_; }
  bool WatchCSeq(std::uint32_t cseq);
  bool IsWatched(std::uint32_t cseq);
  void UnwatchCSeq(std::uint32_t cseq);
  void Clear();

 private:
  HubLog* log_;
  std::mutex mu_;
  std::array<MessageParser, kProtocolQueueSlots> slots_{};
  std::array<std::uint32_t, kProtocolQueueSlots> watched_{};
  std::atomic<HWND> notify_{0};
  std::atomic<HWND> finalNotify_{0};
};

}  // namespace hub
