// Identity, construction and destruction of the fax object and its starts.
#include "fax_object.h"

#include "com/classreg.h"
#include "velim/faxdev.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"

namespace {

const ObjectIdentity kFaxIdentity{
    'F',
    "FaxObj",
    "Fax Object",
    "CFaxObj",
    "Halvern Velim(TM) Fax Object v9.2.0",
    "FaxObjHiddenWindowClass",
    "HalvernFaxObjHiddenWindow",
    "Fax Object Error Popup",
    "Halvern Velim(TM) Fax Object",
    ",",
    u"Halvern.FaxObj.9.2",
    &IID_IFaxObj,
    "IFaxObj",
    &FaxObjLib_TypeInfoText,
};

// The %d and %s places are filled in where the texts are used, so a reworded text must keep the
// same conversions in the same order.
const SingleResourceClass kFaxClass{
    RESTYPE_Fax,
    {
        "You must set the channel number before calling this method.",
        "Internal error.  m_pDev is NULL, but device assigned.\n",
        "A resource cannot be assigned while another operation is in process.",
        "A resource cannot be assigned while an async operation is in process.",
        "The resource is already being Assigned/Unassigned.\n",
        "Channel %d assigned elsewhere",
        "WaitStateChangeOrAsync, internal error %d",
        "\n   Registered Velim Resource Manager Devices\n",
    },
    "",
    "An incompatible version of the Velim.dll is being used.\nThe version date of the WYX Object is %s, \n"
    "The version date of Velim.dll is %s.",
    "Velim Resource Manager Compatibility",
};

}  // namespace

CFaxObj::CFaxObj() : CSingleResourceListenMembers(kFaxIdentity, kFaxClass) {}

// The send list goes with the object.
CFaxObj::~CFaxObj() { Terminate(); }

int CFaxObj::ModuleRunModeInit() {
  Log().Print("ModuleRunModeInit of WYX Fax Object: %s\n", GetVUXVersion());
  return 0;
}

int CFaxObj::DesignModeInit() {
  Log().Print("DesignModeInit of WYX Fax Object: %s\n", GetVUXVersion());
  return 0;
}

// Nothing here depends on the outcome of the version check: the module path and the registered
// devices are logged after it, and the result is 0.
int CFaxObj::RunModeInit() {
  Log().Print("RunModeInit of WYX Fax Object\n");
  VerifyProfileVersion("Fax Object");
  // The address of a constant that lives in this module is what selects the module whose path is
  // logged.
  Log().Print("@W  WYX Fax Object loaded from %s\n", com::ModulePathOf(&kFaxIdentity).c_str());
  ListRegisteredDevices();
  return 0;
}

// The cast is not checked at run time, so m_pDev must be a fax device. A null m_pDev stays null,
// which is why the members that call Fax() run CheckAssigned first.
CFaxDev* CFaxObj::Fax() const { return static_cast<CFaxDev*>(m_pDev); }

// Names CFaxObj as the type to build and leaves the interface query to the template.
HRESULT FaxObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<CFaxObj>(iid, out); }
