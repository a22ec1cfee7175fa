// The device monitor of an object that holds one device: it traces each
// callback, posts the object's event (AsyncComplete, Notify,
// OperationComplete, StateChange, TechEvent, found by name in the object's
// event interface) and sets the flags the object's waits watch.
#pragma once
#include "comobject/wyx_dev_monitor.h"

class CSingleResourceObject;

class CMonitor final : public CWYXDevMonitor {
 public:
  bool OnOperationComplete(bool result) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file, int line) override;

 private:
  // The owner, and "<RESTYPE name>:<index>" of its device for the trace.
  CSingleResourceObject* Owner(char* name, int size);
};
