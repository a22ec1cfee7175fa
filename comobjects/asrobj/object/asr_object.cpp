// Identity, construction and destruction of the recognition object and its
// starts.
#include "asr_object.h"

#include "com/classreg.h"
#include "velim/ovglobal.h"
#include "velim/vrdev.h"

#include <string>

namespace {

// Filled by position, so the entries must keep the order of ObjectIdentity's members. The base
// gets this at construction, and RunModeInit passes its address to look up the module path it
// logs.
const ObjectIdentity kAsrIdentity{
    'A',
    "AsrObj",
    "ASR Object",
    "CAsrObj",
    "Halvern Velim(TM) ASR Object v9.2.0",
    "AsrObjHiddenWindowClass",
    "HalvernAsrObjHiddenWindow",
    "ASR Object Error Popup",
    "Halvern Velim(TM) ASR Object",
    ",",
    u"Halvern.AsrObj.9.2",
    &IID_IAsrObj,
    "IAsrObj",
    &AsrObjLib_TypeInfoText,
};

// Some of these texts are formats: a changed wording must keep its %d or %s conversions in number
// and order. The version message is two adjacent literals joined into one, with two %s.
const SingleResourceClass kAsrClass{
    RESTYPE_VR,
    {
        "You must assign the resource before calling this method.",
        "Internal error.  m_pDev is NULL, but device assigned.\n",
        "A resource cannot be assigned while another operation is in process.",
        "A resource cannot be assigned while an async operation is in process.",
        "The resource is already being Assigned/Unassigned.\n",
        "Channel %d assigned elsewhere",
        "AsyncWaitStateChange, internal error %d",
        "\n   Registered Velim Devices\n",
    },
    nullptr,
    "An incompatible version of the Velim.dll is being used.\nThe version date of the Velim ActiveX Object is %s, "
    "\nThe version date of Velim.dll is %s.",
    "Velim Configuration",
};

}  // namespace

CAsrObj::CAsrObj() : CSingleResourceListenMembers(kAsrIdentity, kAsrClass) {}

// Runs while the object is still a whole CAsrObj, so virtual calls made from Terminate() reach
// this class's overrides; from a base destructor they would not.
CAsrObj::~CAsrObj() { Terminate(); }

int CAsrObj::ModuleRunModeInit() {
  Log().Print("ModuleRunModeInit of AsrObj\n");
  return 0;
}

int CAsrObj::DesignModeInit() {
  Log().Print("DesignModeInit of AsrObj\n");
  return 0;
}

// No step's result is looked at here, so the start ends with 0 whatever the version check finds,
// unless something throws.
int CAsrObj::RunModeInit() {
  Log().Print("RunModeInit of ASR Object\n");
  VerifyProfileVersion("ASR Object");
  std::string path = com::ModulePathOf(&kAsrIdentity);
  Log().Print("@W  WYX ASR Object loaded from %s\n", path.c_str());
  ListRegisteredDevices();
  return 0;
}

// Null when m_pDev is null or the device is not a CVRDev, so the result needs a check before use.
CVRDev* CAsrObj::Recogniser() { return dynamic_cast<CVRDev*>(m_pDev); }

HRESULT AsrObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<CAsrObj>(iid, out); }
