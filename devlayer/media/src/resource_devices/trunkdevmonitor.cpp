// The media monitor and the trunk monitor of a trunk device.
#include "velim/trunkdevmonitor.h"

#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/trunkdev.h"

// Sits between a device and the monitor it had before, and decides for each event who hears it.
// While the trunk has its media subclassed, the media-side methods answer true without forwarding,
// except that a change to Idle ends the trunk's own operation. At other times they forward, and a
// missing earlier monitor counts as success. The trunk-side methods always try to forward, and
// there a missing earlier monitor is an error.
bool CTrunkDevMediaMonitor::OnOperationComplete(bool result) {
  CDevMonitor* previous = m_pPrevious;
  if (m_pTrunk->IsMediaSubclassed()) return true;
  return previous ? previous->OnOperationComplete(result) : true;
}

bool CTrunkDevMediaMonitor::OnTechEvent(const CEvent& event) {
  CDevMonitor* previous = m_pPrevious;
  if (m_pTrunk->IsMediaSubclassed()) return true;
  return previous ? previous->OnTechEvent(event) : true;
}

bool CTrunkDevMediaMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  CTrunkDev* trunk = m_pTrunk;
  CDevMonitor* previous = m_pPrevious;
  // The trunk hears of a remote hang-up even while its media is subclassed. It is told before the
  // test below, so that test sees whatever the trunk changed in response.
  if (type == NOTIFYTYPE_RemoteDisconnect) trunk->OnMediaRemoteDisconnect();
  if (trunk->IsMediaSubclassed()) return true;
  return previous ? previous->OnNotify(type, value) : true;
}

bool CTrunkDevMediaMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success,
                                          const char* file, int line) {
  CTrunkDev* trunk = m_pTrunk;
  CDevMonitor* previous = m_pPrevious;
  if (!trunk->IsMediaSubclassed())
    return previous ? previous->OnStateChange(oldState, newState, success, file, line) : true;
  // A media device that reaches Idle out of Resetting did not finish the command, so the trunk
  // gets false even when success is true.
  if (newState == DEVSTATE_Idle)
    return trunk->OnMediaIdle(oldState == DEVSTATE_Resetting ? false : success);
  ErrStore("trunkdevmediamonitor", __LINE__);
  return m_pMedia->Err(1, "Internal technology error: CTrunkDevMediaMonitor::OnStateChange(%s->%s) "
                          "new state is not Idle (%s:%d)",
                       DevStateToStr(oldState), DevStateToStr(newState), file ? file : "", line);
}

bool CTrunkDevMediaMonitor::OnMediaGone() { return m_pTrunk->ForgetFrozenMedia(); }

namespace {
// The code tells which method found no earlier monitor, from 1 for OnOperationComplete to 5 for
// Release; 6 is kept for the missing trunk in OnStateChange.
bool NoPrevious(int code) {
  ErrStore("trunkdevtrunkmonitor", __LINE__);
  return Err_(code, "Internal error: No original monitor.");
}
}  // namespace

bool CTrunkDevTrunkMonitor::OnOperationComplete(bool result) {
  return m_pPrevious ? m_pPrevious->OnOperationComplete(result) : NoPrevious(1);
}

bool CTrunkDevTrunkMonitor::OnTechEvent(const CEvent& event) {
  return m_pPrevious ? m_pPrevious->OnTechEvent(event) : NoPrevious(2);
}

bool CTrunkDevTrunkMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  return m_pPrevious ? m_pPrevious->OnNotify(type, value) : NoPrevious(3);
}

bool CTrunkDevTrunkMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success,
                                          const char* file, int line) {
  // Incoming calls are marked off before the event is forwarded, so the earlier monitor already
  // sees the new setting when it hears that the line is gone.
  if (newState == DEVSTATE_NetworkDown || newState == DEVSTATE_Unavailable) {
    if (!m_pTrunk) {
      ErrStore("trunkdevtrunkmonitor", __LINE__);
      return Err_(6, "Internal error: No trunk device.");
    }
    m_pTrunk->ClearIncomingCallsEnabled();
  }
  return m_pPrevious ? m_pPrevious->OnStateChange(oldState, newState, success, file, line)
                     : NoPrevious(4);
}

bool CTrunkDevTrunkMonitor::Release() {
  return m_pPrevious ? m_pPrevious->Release() : NoPrevious(5);
}
