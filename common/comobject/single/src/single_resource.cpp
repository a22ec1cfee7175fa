// Construction and destruction of a single-resource object, the checks its
// members make, the waits over its one device and the run-mode steps
// around every member.
#include "comobject/single_resource.h"

#include "comobject/device_listing.h"
#include "comobject/log_level.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "qel/build_stamp.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"

#include <cstring>
#include <string>

CSingleResourceObject::CSingleResourceObject(const ObjectIdentity& identity, const SingleResourceClass& cls)
    : CObjectFramework(identity), class_(cls) {
  // A class whose layerVersion is null or empty is compared against the build stamp instead.
  const char* built = cls.layerVersion && *cls.layerVersion ? cls.layerVersion : QEL_BUILD_STAMP;
  const char* layer = GetVUXVersion();
  // The versions must match exactly. On a mismatch the constructor returns before Orvel_AddRef, so
  // it has taken no layer reference that would need releasing.
  if (std::strcmp(layer, built) != 0) {
    std::string text = plat::Format(cls.versionMismatchText, built, layer);
    MessageBox(0, text.c_str(), cls.versionMismatchCaption, MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
    return;
  }
  Orvel_AddRef();
  layerReferenced_ = true;
  logLevel_ = ::SetLogLevel(Log(), 1);
  ResetFlags();
}

CSingleResourceObject::~CSingleResourceObject() = default;

// The resource is closed while the layer reference is still held, and the reference goes last.
// Clearing layerReferenced_ keeps a second call from releasing it twice.
void CSingleResourceObject::Terminate() {
  BeginDestruction();
  DestroyHiddenWindow();
  CloseResource();
  if (layerReferenced_) Orvel_RelRef();
  layerReferenced_ = false;
}

void CSingleResourceObject::ResetFlags() {
  waits_.Reset();
  waits_.pendingKind = 0;
  signals_ = DeviceSignals{};
}

// The order decides the error: an assignment in progress is reported as Busy before assigned_ and
// m_pDev are looked at.
bool CSingleResourceObject::CheckAssigned() {
  if (waits_.assigning) {
    Errors().Set(Cse::Busy, "The resource is already being Assigned/Unassigned.\n");
    return false;
  }
  if (!assigned_) {
    Errors().Set(Cse::Orvel, "%s", class_.texts.notAssigned);
    return false;
  }
  if (!m_pDev) {
    Errors().Set(Cse::InvalidArg, "%s", class_.texts.nullDevice);
    return false;
  }
  return true;
}

bool CSingleResourceObject::CheckCanAssign() {
  if (waits_.asyncMode) {
    Errors().Set(Cse::NotSyncMode, "A resource can only be assigned/unassigned in synchronous mode.");
    return false;
  }
  // The first condition that holds picks the text, so an object both busy and with a command
  // pending gets assignWhileBusy.
  const char* refusal = waits_.busy             ? class_.texts.assignWhileBusy
                        : waits_.commandPending ? class_.texts.assignWhilePending
                        : waits_.assigning      ? class_.texts.assignWhileAssigning
                                                : nullptr;
  if (!refusal) return true;
  Errors().Set(Cse::Busy, "%s", refusal);
  return false;
}

bool CSingleResourceObject::CheckNotAsyncBusy() {
  // A pending command matters only in asynchronous mode; in synchronous mode this check passes
  // regardless.
  if (!waits_.asyncMode || !waits_.commandPending) return true;
  Errors().Set(Cse::Busy, "Already executing async function");
  return false;
}

bool CSingleResourceObject::WaitOperationComplete() {
  return waits_.WaitOperationComplete(signals_, "Operation Complete error");
}

void CSingleResourceObject::WaitStateChangeOrAsync() {
  // Synchronous mode waits here for the state change. Asynchronous mode only marks a command as
  // pending and returns, so a caller must not take the return as proof that the change has
  // happened.
  if (!waits_.asyncMode) {
    waits_.AsyncWaitStateChange(1, "");
    return;
  }
  if (waits_.commandPending) Errors().Set(Cse::NotAsyncMode, class_.texts.startWhilePending, 1);
  waits_.SetAsyncPending(true);
  waits_.pendingKind = 1;
}

void CSingleResourceObject::ListRegisteredDevices() {
  ::ListRegisteredDevices(Log(), class_.texts.devicesTitle, true);
}

// A refused registration raises nothing of its own: the layer keeps the
// first monitor registered on the thread.
void CSingleResourceObject::OnMemberEnter() { RegisterDevMonitorOnThread(monitor_); }

void CSingleResourceObject::OnMemberLeave() {
  // Undoes OnMemberEnter; unlike a refused registration, a failure here is recorded as an error.
  if (!UnRegisterDevMonitorOnThread(monitor_)) Errors().Set(Cse::Orvel, "Unable to unregister device monitor");
}
