/*
 * Keeps received responses in a fixed set of slots, beside a list of watched CSeq numbers, under
 * one mutex so that one thread can queue while another takes. Zero marks a free entry in both
 * arrays, so a real CSeq must not be zero. A response stays until GetMsgByCSeqNumber copies it out
 * and frees its slot; HasMessage only looks. The window handles are stored here but nothing is
 * posted from here.
 */
#include "protocol_queue.h"

namespace hub {

bool ProtocolQueueMgr::QueueMessage(const MessageParser& response) {
  std::lock_guard lock(mu_);
  for (MessageParser& slot : slots_) {
    if (slot.cseq == 0) {
      slot = response;
      return true;
    }
  }
  HUB_ERROR(log_, LOG_Enabled, "Internal protocol message queue is FULL! Dropping messages");
  return false;
}

bool ProtocolQueueMgr::HasMessage(std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  // Without the zero test, a search for CSeq 0 would match any free slot.
  for (const MessageParser& slot : slots_)
    if (cseq != 0 && slot.cseq == cseq) return true;
  return false;
}

bool ProtocolQueueMgr::GetMsgByCSeqNumber(MessageParser* out, std::uint32_t cseq) {
  if (cseq == 0) {
    HUB_ERROR(log_, LOG_Enabled, "GetMsgByCSeqNumber(): Invalid CSeqNumber (0) specified.");
    return false;
  }
  std::lock_guard lock(mu_);
  for (MessageParser& slot : slots_) {
    if (slot.cseq == cseq) {
      *out = slot;
      // Resetting frees the slot, so each queued response can be taken once.
      slot.Reset();
      return true;
    }
  }
  HUB_WARNING(log_, LOG_Detailed, "Could not find message (Cseq=%d) on protocol message queue", static_cast<int>(cseq));
  return false;
}

bool ProtocolQueueMgr::SetNotifyWnd(HWND window) {
  std::lock_guard lock(mu_);
  // Zero passes this test, which is how a finished wait clears the window.
  if (window && notify_ && notify_ != window) {
    HUB_ERROR(log_, LOG_Enabled, "Multiple NotifyWnd handles being set. Original %d New %d",
              static_cast<int>(notify_.load()), static_cast<int>(window));
    return false;
  }
  notify_ = window;
  return true;
}

bool ProtocolQueueMgr::SetFinalNotifyWnd(HWND window) {
  std::lock_guard lock(mu_);
  if (finalNotify_ && finalNotify_ != window) {
    HUB_ERROR(log_, LOG_Enabled, "Multiple NotifyWnd handles being set. Original %d New %d",
              static_cast<int>(finalNotify_.load()), static_cast<int>(window));
    return false;
  }
  finalNotify_ = window;
  return true;
}

// False means the list is full and the CSeq is not watched.
bool ProtocolQueueMgr::WatchCSeq(std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  for (std::uint32_t& w : watched_) {
    if (w == 0) {
      w = cseq;
      return true;
    }
  }
  return false;
}

bool ProtocolQueueMgr::IsWatched(std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  for (std::uint32_t w : watched_)
    if (cseq != 0 && w == cseq) return true;
  return false;
}

void ProtocolQueueMgr::UnwatchCSeq(std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  for (std::uint32_t& w : watched_)
    if (w == cseq) w = 0;
}

// Drops responses and watches but keeps both window handles.
void ProtocolQueueMgr::Clear() {
  std::lock_guard lock(mu_);
  for (MessageParser& slot : slots_) slot.Reset();
  watched_.fill(0);
}

}  // namespace hub
