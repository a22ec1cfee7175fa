// The callbacks of a single-resource object's device.
#include "comobject/single_monitor.h"

#include "comobject/single_resource.h"
#include "velim/enum_names.h"
#include "velim/event.h"

namespace {

constexpr int kMonitorNameChars = 64;

const char* MonitorTrueFalse(bool b) { return b ? "True" : "False"; }

com::Variant MonitorInt(long v) { return com::Variant::I4(static_cast<LONG>(v)); }

}  // namespace

// Each callback in this class starts here: one call finds the object the monitor serves and fills
// the caller's buffer with its device's name. On a null return the buffer has not been written, so
// the callbacks leave before they use it.
CSingleResourceObject* CMonitor::Owner(char* name, int size) {
  CObjectFramework* owner = nullptr;
  if (!GetOwner(&owner)) return nullptr;
  auto* object = static_cast<CSingleResourceObject*>(owner);
  DeviceName(object->Device(), name, size);
  return object;
}

bool CMonitor::OnOperationComplete(bool result) {
  char name[kMonitorNameChars];
  CSingleResourceObject* object = Owner(name, sizeof name);
  if (!object) return false;
  object->Log().PrintEnabled("@Y %s OperationComplete(e=%s)\n", name, MonitorTrueFalse(result));
  object->PostEvent(object->Tables().EventId("OperationComplete"), {com::Variant::Bool(result)});
  // The result goes in before the done flag, so code that finds operationDone set also finds the
  // result that belongs to it.
  object->Signals().operationResult = result;
  object->Signals().operationDone = true;
  return true;
}

bool CMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  char name[kMonitorNameChars];
  CSingleResourceObject* object = Owner(name, sizeof name);
  if (!object) return false;
  object->Log().PrintEnabled("@Y %s Notify(%s) e=%s\n", name, NotifyTypeToStr(type), MonitorTrueFalse(value));
  // Only the type travels with the event; value appears in the log line alone.
  object->PostEvent(object->Tables().EventId("Notify"), {MonitorInt(type)});
  return true;
}

bool CMonitor::OnTechEvent(const CEvent& event) {
  char name[kMonitorNameChars];
  CSingleResourceObject* object = Owner(name, sizeof name);
  if (!object) return false;
  int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  event.GetParams(&p1, &p2, &p3, &p4);
  object->Log().PrintEnabled("@Y %s TechEvent(%d, %d, %d, %d)\n", name, p1, p2, p3, p4);
  object->PostEvent(object->Tables().EventId("TechEvent"),
                    {MonitorInt(p1), MonitorInt(p2), MonitorInt(p3), MonitorInt(p4)});
  return true;
}

bool CMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success, const char* file, int line) {
  char name[kMonitorNameChars];
  CSingleResourceObject* object = Owner(name, sizeof name);
  if (!object) return false;
  DeviceSignals& signals = object->Signals();
  // Assigned on each change, not merely set: a change to DEVSTATE_Closed makes it true, and a
  // later change to another state makes it false again.
  signals.closed = newState == DEVSTATE_Closed;
  object->Log().PrintEnabled("@Z %s StateChange(%s->%s) e=%s (%s:%d)\n", name, DevStateToStr(oldState),
                             DevStateToStr(newState), MonitorTrueFalse(success), file ? file : "", line);
  object->PostEvent(object->Tables().EventId("StateChange"), {MonitorInt(oldState), MonitorInt(newState)});
  // Raised whether success is true or false, since success goes only into the log line above.
  signals.stateChanged = true;
  // Comes last, so that closed, stateChanged and the posted event are already in place when the
  // waits learn of the change.
  object->Waits().OnAsyncStateChange(oldState, newState);
  return true;
}
