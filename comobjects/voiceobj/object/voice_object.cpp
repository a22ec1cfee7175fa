// Identity, construction and destruction of the voice object, its starts,
// and the run-mode steps around every member.
#include "voice_object.h"

#include "com/classreg.h"
#include "comobject/device_listing.h"
#include "comobject/log_level.h"
#include "platform/debug.h"
#include "qel/build_stamp.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"
#include "velim/trunkdev.h"

#include <cstring>

namespace {

constexpr long kControlVersion = 9000;

const ObjectIdentity kIdentity{
    'V',
    "VoiceObj",
    "Voice Object",
    "CVoiceObj",
    "Halvern Velim(TM) Voice Object v9.2.0",
    "VoiceObjHiddenWindowClass",
    "HalvernVoiceObjHiddenWindow",
    "Voice Object Error Popup",
    "Halvern Velim(TM) Voice Object",
    ",",
    u"Halvern.VoiceObj.9.2",
    &IID_IVoiceObj,
    "IVoiceObj",
    &VoiceObjLib_TypeInfoText,
};

}  // namespace

CVoiceObj::CVoiceObj() : CObjectFramework(kIdentity) { StartDevices(); }

CVoiceObj::~CVoiceObj() {
  BeginDestruction();
  DestroyHiddenWindow();
  Terminate();
}

HRESULT CVoiceObj::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVoiceObj) {
    *out = static_cast<IVoiceObj*>(this);
    AddRef();
    return S_OK;
  }
  if (QueryFrameworkInterface(iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CVoiceObj::Release() {
  ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

// The device side of the construction: without the device layer this
// object was built for, the object goes on without a reference of its own.
void CVoiceObj::StartDevices() {
  controlVersion_ = kControlVersion;
  const char* layer = GetVUXVersion();
  if (std::strcmp(layer, QEL_BUILD_STAMP) != 0) {
    std::string text = "An incompatible version of the Velim.dll is being used.\nThe version date of the WYX control is ";
    text += std::string(QEL_BUILD_STAMP) + ", \nThe version date of Velim.dll is " + layer + ".";
    MessageBox(0, text.c_str(), "Velim Resource Manager Compatibility", MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
    return;
  }
  Orvel_AddRef();
  layerReferenced_ = true;
  logLevel_ = logProperty_ = ::SetLogLevel(Log(), LOG_Enabled);
  waits_.pendingKind = 0;
}

void CVoiceObj::Terminate() {
  if (trunk_.assigned) UnassignTrunk();
  if (media_.assigned) UnassignMedia();
  if (layerReferenced_) Orvel_RelRef();
}

int CVoiceObj::ModuleRunModeInit() {
  Log().PrintEnabled("ModuleRunModeInit of VoiceObj: %s\n", GetVUXVersion());
  return 0;
}

int CVoiceObj::DesignModeInit() {
  Log().PrintEnabled("DesignModeInit of VoiceObj: %s\n", GetVUXVersion());
  return 0;
}

int CVoiceObj::RunModeInit() {
  Log().PrintEnabled("RunModeInit of VoiceObj: %s\n", GetVUXVersion());
  VerifyProfileVersion("Voice Object");
  std::string path = com::ModulePathOf(&kIdentity);
  Log().PrintEnabled("@W VoiceObj loaded from %s\n", path.c_str());
  ListRegisteredDevices(Log(), "\n   Registered Velim Devices\n", false);
  return 0;
}

// A member called from an event handler while another member of this object
// waits must not take the outer member's monitor registration away with it.
void CVoiceObj::OnMemberEnter() {
  if (memberDepth_++ == 0 && !RegisterDevMonitorOnThread(trunkMonitor_))
    Errors().Set(Cse::Orvel, "Unable to register device monitor");
  ApplyHangupError();
}

void CVoiceObj::OnMemberLeave() {
  ApplyHangupError();
  if (--memberDepth_ == 0 && !UnRegisterDevMonitorOnThread(trunkMonitor_))
    Errors().Set(Cse::Orvel, "Unable to unregister device monitor");
}

CTrunkDev* CVoiceObj::TrunkDevice() { return dynamic_cast<CTrunkDev*>(trunk_.dev); }

HRESULT VoiceObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<CVoiceObj>(iid, out); }
