// The voice object's device monitors: they log each callback of the trunk
// or the media device, set the flags the waits watch, post the events, and
// carry the call logic of trunk state changes (incoming calls, the caller's
// hang-up, glare, incoming calls again after a network outage).
#pragma once
#include "comobject/wyx_dev_monitor.h"

class CVoiceObj;

// What the two monitors share: the owner as the voice object.
class CVoiceMonitor : public CWYXDevMonitor {
 protected:
  CVoiceObj* Voice();
};

class CDevTrunkMonitor final : public CVoiceMonitor {
 public:
  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file, int line) override;

 private:
  // Step 3 of a state change: false when the change ends there.
  bool CallLogic(CVoiceObj& voice, DEVSTATE oldState, DEVSTATE newState);
};

class CDevMediaMonitor final : public CVoiceMonitor {
 public:
  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file, int line) override;
};
