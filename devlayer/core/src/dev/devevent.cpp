// Events reaching a device: moved to the owner thread, then to the monitor
// and the device's own handling; commands sent by other devices.
#include "dev_internal.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"
#include "velim/event.h"

// Handles the event at once only on the owner thread and outside user callbacks and commands.
// Otherwise a clone is queued, and true means only that it was posted.
bool CDev::OnTechEvent(const CEvent& event) {
  if (!IsOwnerThread() || m_bInUserCallback || m_bInCommand) {
    CEvent* clone = nullptr;
    if (!event.Clone(&clone)) return false;
    if (PostToHiddenWindow(kMsgTechEvent, 0, reinterpret_cast<LPARAM>(clone))) return true;
    // A failed post leaves the clone with this method.
    delete clone;
    return false;
  }
  // Device commands bypass the monitor and the multicast check.
  if (auto* cmd = dynamic_cast<const CDevCmdEvent*>(&event)) return DoDevCmd(*cmd);
  // The monitor sees multicast events too, and its result does not stop the handling.
  if (m_pMonitor) m_pMonitor->OnTechEvent(event);
  const DevLink& link = GetDevLink();
  if (link.MulticastKind) {
    bool isMulticast = false;
    MULTICAST kind = MULTICAST_Undefined;
    if (!link.MulticastKind(event, &isMulticast, &kind)) return false;
    if (isMulticast && kind == MULTICAST_ResourceAvailable)
      return RunAvailabilityCommand(COMMAND_GoAvailable, true);
    if (isMulticast && kind == MULTICAST_ResourceUnavailable)
      return RunAvailabilityCommand(COMMAND_GoUnavailable, false);
  }
  return DoEventNotify(event);
}

bool CDev::StaticOnTechEvent(CDev* dev, const CEvent& event) { return dev->OnTechEvent(event); }

// Runs on the sender's thread; the target's OnTechEvent moves the command to its own thread if
// needed.
bool CDev::SendDevCmd(TECHTYPE tech, int index, DEVCMD cmd, int p1, int p2, int p3) {
  const DevLink& link = GetDevLink();
  if (!link.TechToRes || !link.GetDevPtr) return DevLinkMissing("CDevMgr::GetDevPtr");
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  CDev* dev = nullptr;
  if (!link.TechToRes(tech, index, &res, &resIndex) || !link.GetDevPtr(res, resIndex, &dev))
    return false;
  CDevCmdEvent event;
  event.Cmd = cmd;
  event.Param1 = p1;
  event.Param2 = p2;
  event.Param3 = p3;
  return dev->OnTechEvent(event);
}

bool CDev::DoDevCmd(const CDevCmdEvent& event) {
  if (event.Cmd != DEVCMD_UnListen)
    return DEVSTORE(), Err(110, "Unsupported Dev Command %s", DevCmdToStr(event.Cmd));
  bool anyTarget = event.Param1 == 0 && event.Param2 == 0;
  // With Param1 = 2 and Param2 = 5, only a device now listening to type 2, index 5 goes on to
  // Unlisten.
  bool thisTarget = m_bListening && m_eListenTechType == event.Param1 &&
                    m_iListenTechIndex == event.Param2;
  if (!anyTarget && !thisTarget) return true;
  bool pending = false;
  if (!Unlisten(&pending)) return false;
  // The command has no way to wait, so an Unlisten that is still pending counts as a failure.
  if (pending)
    return DEVSTORE(), Err(109, "Internal Error: UnListen did not complete in a timely manner");
  return true;
}
