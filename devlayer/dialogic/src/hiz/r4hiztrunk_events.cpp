// CR4HizTrunk: the logged messages of the channel drive the trunk states.
// "Missed" counts a call the device saw but could not follow.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "hizevent.h"
#include "hizinternal.h"
#include "r4hiztrunk.h"
#include "velim/multicast.h"

namespace {
// The copy is bounded by both arrays: strnlen keeps the read inside a source that may lack a
// terminator, and N - 1 leaves room for one in the target. The 127-byte m_messageText thus keeps
// at most 126 characters.
template <size_t N>
void CopyText(char (&to)[N], const char* from, size_t fromSize) {
  std::snprintf(to, N, "%.*s", static_cast<int>(std::min(N - 1, strnlen(from, fromSize))), from);
}
}  // namespace

bool CR4HizTrunk::BadState(const char*) { return ResetOnBadState("%s", ""); }

bool CR4HizTrunk::DoEventNotify(const CEvent& event) {
  if (dynamic_cast<const CMulticastEvent*>(&event)) return true;
  auto* hiz = dynamic_cast<const CHizEvent*>(&event);
  if (!hiz) return HZERR(), Err(58, "Event pointer is NULL");
  return OnMessage(*hiz);
}

// Records the message for later queries, then picks a handler by comparing its name, ignoring
// case, with the four configured names. A message matching none of them succeeds without touching
// the state.
bool CR4HizTrunk::OnMessage(const CHizEvent& e) {
  m_eventMask = static_cast<int>(e.EventData[0]);
  m_messageSide = static_cast<int>(e.EventData[1]);
  // Clears the numbers even when the call's first message is not the setup, so those of the
  // previous call do not linger.
  if (e.EventData[0] & hiz::kFirstMessage) m_called[0] = m_calling[0] = '\0';
  CopyText(m_messageName, e.MessageName, sizeof e.MessageName);
  CopyText(m_messageText, e.MessageText, sizeof e.MessageText);
  if (strcasecmp(m_messageName, m_setupName) == 0) {
    CopyText(m_called, e.Called, sizeof e.Called);
    CopyText(m_calling, e.Calling, sizeof e.Calling);
    return OnSetup();
  }
  if (strcasecmp(m_messageName, m_connectName) == 0) return OnConnect();
  if (strcasecmp(m_messageName, m_disconnectName) == 0) return OnDisconnect();
  if (strcasecmp(m_messageName, m_releaseName) == 0) return OnReleaseComplete();
  return true;
}

bool CR4HizTrunk::OnSetup() {
  // A mark left by the previous call would make the handlers below swallow messages of this one.
  m_selfSet = DEVSTATE_Undefined;
  SetSubState(DEVSUBSTATE_None);
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Disconnecting:
      return Set(DEVSTATE_InboundRinging, __LINE__);
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
      return true;
    case DEVSTATE_InboundRinging:
    case DEVSTATE_Accepting:
      return Missed(), true;
    // A setup during a connected call means that call is over, so the trunk leaves it without
    // waiting for a disconnect message. The new call itself is only counted.
    case DEVSTATE_Connected:
      Missed();
      return SetSelf(DEVSTATE_RemoteDisconnected, __LINE__);
    case DEVSTATE_RemoteDisconnected:
      Missed();
      // The new call cannot be shown while the old one awaits its disconnect. Until release
      // complete clears this flag, connect and disconnect messages are taken as the skipped call's
      // and ignored.
      m_setupWhileRemoteDisconnected = true;
      return true;
    default:
      return BadState("OnSetup");
  }
}

bool CR4HizTrunk::OnConnect() {
  if (m_setupWhileRemoteDisconnected) return true;
  // Read before the next line erases it, as the RemoteDisconnected case still needs the old value.
  const bool connectPending = GetSubState() == DEVSUBSTATE_R4HizConnectPending;
  SetSubState(DEVSUBSTATE_None);
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
      return true;
    case DEVSTATE_Accepting:
      return m_selfSet == DEVSTATE_Connected || Set(DEVSTATE_Connected, __LINE__);
    case DEVSTATE_Connected:
      return Missed(), true;
    case DEVSTATE_RemoteDisconnected:
      if (connectPending) Missed();
      return SetSubState(DEVSUBSTATE_R4HizConnectPending);
    // The state cannot become Connected yet, so the substate remembers that the connect was
    // already seen.
    case DEVSTATE_InboundRinging:
    case DEVSTATE_Disconnecting:
      return SetSubState(DEVSUBSTATE_R4HizConnectPending);
    default:
      return BadState("OnConnect");
  }
}

bool CR4HizTrunk::OnDisconnect() {
  const bool connectPending = GetSubState() == DEVSUBSTATE_R4HizConnectPending;
  SetSubState(DEVSUBSTATE_None);
  if (m_setupWhileRemoteDisconnected) return true;
  switch (GetState()) {
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
      return true;
    case DEVSTATE_InboundRinging:
      Missed();
      return Set(DEVSTATE_Idle, __LINE__);
    // Passes through Connected, unless the device already set it itself, so the two changes are
    // reported in order. A failed first change stops the second.
    case DEVSTATE_Accepting:
      if (m_selfSet != DEVSTATE_Connected && !Set(DEVSTATE_Connected, __LINE__)) return false;
      return Set(DEVSTATE_RemoteDisconnected, __LINE__);
    case DEVSTATE_Connected:
      // The device had already made this change itself, so the message only uses up the mark.
      if (m_selfSet == DEVSTATE_RemoteDisconnected) return m_selfSet = DEVSTATE_Undefined, true;
      if (m_selfSet == DEVSTATE_Connected) m_selfSet = DEVSTATE_Undefined;
      return Set(DEVSTATE_RemoteDisconnected, __LINE__);
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting:
      // A pending connect followed by a disconnect is a whole call that went by while the trunk
      // was still finishing an earlier one.
      if (connectPending) Missed();
      return true;
    case DEVSTATE_Idle:
      return Missed(), true;
    default:
      return BadState("OnDisconnect");
  }
}

bool CR4HizTrunk::OnReleaseComplete() {
  SetSubState(DEVSUBSTATE_None);
  if (m_setupWhileRemoteDisconnected) {
    // The skipped call ends here, and the messages of the next setup count again.
    m_setupWhileRemoteDisconnected = false;
    return true;
  }
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_Connected:
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting:
      return true;
    case DEVSTATE_InboundRinging:
      return Set(DEVSTATE_Idle, __LINE__);
    case DEVSTATE_Accepting:
      if (m_selfSet == DEVSTATE_Connected) return true;
      return Set(DEVSTATE_Connected, __LINE__) && Set(DEVSTATE_RemoteDisconnected, __LINE__);
    default:
      return BadState("OnReleaseComplete");
  }
}
