// Construction, destruction, the starts and the wake-up messages of CIcrObj.
#include "icr_object.h"

#include "com/classreg.h"

namespace icr {
namespace {

const ObjectIdentity kIdentity{
    'I',
    "IcrObj",
    "ICR Object",
    "CIcrObj",
    "Halvern Velim(TM) ICR Object v9.2.0",
    "IcrObjHiddenWindowClass",
    "HalvernIcrObjHiddenWindow",
    "ICR Object Error Popup",
    "Halvern Velim(TM) ICR Object",
    ",",
    u"Halvern.IcrObj.9.2",
    &IID_IIcrObj,
    "IIcrObj",
    &IcrObjLib_TypeInfoText,
};

}  // namespace

// Puts the log in the state that logProperty_ and logLevel_ start with, LOG_Enabled, so both
// getters are right before the first put.
CIcrObj::CIcrObj() : CObjectFramework(kIdentity) { Log().SetEnabled(); }

// The window is unbound before it is destroyed. The mailslot thread posts under the lock that the
// unbinding takes, so once that call returns no further post can go to this window.
CIcrObj::~CIcrObj() {
  BeginDestruction();
  if (ownsThread_) UnbindMailslotThread(HiddenWindow());
  DestroyHiddenWindow();
}

HRESULT CIcrObj::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IIcrObj) {
    *out = static_cast<IIcrObj*>(this);
    AddRef();
    return S_OK;
  }
  if (QueryFrameworkInterface(iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

// The count is kept in a local because refs_ is gone once the object has deleted itself.
ULONG CIcrObj::Release() {
  ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

int CIcrObj::ModuleRunModeInit() {
  ModuleLogFile().PrintEnabled("ModuleRunModeInit of IcrObj\n");
  return 0;
}

int CIcrObj::RunModeInit() {
  // The first run-mode object starts the thread; a later one takes it over
  // once the object it was bound to has gone.
  ownsThread_ = ClaimMailslotThread(HiddenWindow(), InstanceLogName());
  // An object that did not get the thread stays in DEV_STATE_Closed.
  if (ownsThread_) state_ = DEV_STATE_Idle;
  Log().PrintEnabled("RunModeInit of ICR Object\n");
  std::string path = com::ModulePathOf(&kIdentity);
  Log().Print("@W  WYX ICR Object loaded from %s\n", path.c_str());
  return 0;
}

int CIcrObj::DesignModeInit() {
  Log().PrintEnabled("DesignModeInit of IcrObj\n");
  return 0;
}

// Runs when the object's thread dispatches what the mailslot thread posted, so the flags are set
// on the object's own thread and need no lock. Other WM_USER values are ignored.
LRESULT CIcrObj::OnOtherWindowMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_USER) return 0;
  if (wParam == kReplyArrived) replyArrived_ = true;
  else if (wParam == kStateChangeArrived) stateChanged_ = true;
  return 0;
}

}  // namespace icr

HRESULT IcrObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<icr::CIcrObj>(iid, out); }
