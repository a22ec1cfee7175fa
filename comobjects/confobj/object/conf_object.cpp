// Identity, construction and destruction of the conference object, its
// starts, and the release step in which it differs from the base.
#include "conf_object.h"

#include "com/classreg.h"
#include "velim/confdev.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"

namespace {

// The fields are filled by position, so entries must keep the order ObjectIdentity declares.
// RunModeInit also uses this constant's address to ask for the library's path.
const ObjectIdentity kConfIdentity{
    'C',
    "ConfObj",
    "Conference Object",
    "CConfObj",
    "Halvern Velim(TM) Conference Object v9.2.0",
    "ConfObjHiddenWindowClass",
    "HalvernConfObjHiddenWindow",
    "Conference Object Error Popup",
    "Halvern Velim(TM) Conference Object",
    ",",
    u"Halvern.ConfObj.9.2",
    &IID_IConfObj,
    "IConfObj",
    &ConfObjLib_TypeInfoText,
};

// Texts holding %d or %s are format strings: a rewording must keep the number, order and type of
// their conversions. The first text is what a caller reads when a member is used with no resource
// assigned, and the tests compare it word for word.
const SingleResourceClass kConfClass{
    RESTYPE_Conf,
    {
        "You must assign the resource before calling this method.",
        "Internal error.  m_pDev is NULL, but resource assigned.\n",
        "A resource cannot be assigned/unassigned while another operation is in process.",
        "A resource cannot be assigned/unassigned while an async operation is in process.",
        "The resource is already being assigned/unassigned.\n",
        "Channel %d assigned elsewhere",
        "WaitStateChangeOrAsync, internal error %d",
        "\n   Registered Velim Resource Manager Devices\n",
    },
    "",
    "An incompatible version of the Velim.dll is being used.\nThe version date of the WYX Object is %s, \n"
    "The version date of Velim.dll is %s.",
    "Velim Resource Manager Configuration",
};

// How long a device that a reset left short of Idle may take to get there.
constexpr DWORD kIdleAfterResetMs = 1000;

}  // namespace

CConfObj::CConfObj() : CSingleResourceMembers(kConfIdentity, kConfClass) {}

// Terminate runs here because a virtual call made from this body still reaches the overrides of
// this class, ResetBeforeClose among them; from a base destructor it no longer would.
CConfObj::~CConfObj() { Terminate(); }

int CConfObj::ModuleRunModeInit() {
  Log().Print("ModuleRunModeInit of Conference Object\n");
  return 0;
}

int CConfObj::DesignModeInit() {
  Log().Print("DesignModeInit of Conference Object: %s\n", GetVUXVersion());
  return 0;
}

int CConfObj::RunModeInit() {
  Log().Print("RunModeInit of Conference Object\n");
  VerifyProfileVersion("Conference Object");
  Log().Print("@W  Conference Object loaded from %s\n", com::ModulePathOf(&kConfIdentity).c_str());
  ListRegisteredDevices();
  return 0;
}

void CConfObj::ResetBeforeClose() {
  Waits().ResetDevice(*m_pDev, 1);
  if (!m_pDev || m_pDev->GetState() == DEVSTATE_Idle) return;
  bool timedOut = false;
  // Only a device the reset left short of Idle gets here; one already Idle closes without waiting.
  Waits().WaitStateChange(Signals(), kIdleAfterResetMs, &timedOut);
}

// The cast is unchecked and relies on the resource class above, RESTYPE_Conf, for the device's
// type. With no device the result is null.
CConfDev* CConfObj::Conf() const { return static_cast<CConfDev*>(m_pDev); }

HRESULT ConfObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<CConfObj>(iid, out); }
