// Identity, construction and destruction of the text-to-speech object and its
// starts.
#include "tts_object.h"

#include "com/classreg.h"
#include "velim/ovglobal.h"
#include "velim/ttsdev.h"

#include <string>

namespace {

// The fields are filled by position, so their order must match ObjectIdentity. RunModeInit also
// passes this object's address to find which module was loaded.
const ObjectIdentity kTtsIdentity{
    'T',
    "TtsObj",
    "TTS Object",
    "CTtsObj",
    "Halvern Velim(TM) TTS Object v9.2.0",
    "TtsObjHiddenWindowClass",
    "HalvernTtsObjHiddenWindow",
    "TTS Object Error Popup",
    "Halvern Velim(TM) TTS Object",
    ",",
    u"Halvern.TtsObj.9.2",
    &IID_ITtsObj,
    "ITtsObj",
    &TtsObjLib_TypeInfoText,
};

// The texts with %d or %s are print formats, so a changed wording must keep the same placeholders
// in the same order.
const SingleResourceClass kTtsClass{
    RESTYPE_TTS,
    {
        "You must assign the resource before calling this method.",
        "Internal error.  m_pDev is NULL, but resource assigned.\n",
        "A resource cannot be assigned/unassigned while another operation is in process.",
        "A resource cannot be assigned/unassigned while an async operation is in process.",
        "The resource is already being assigned/unassigned.\n",
        "Resource %d assigned elsewhere",
        "WaitStateChangeOrAsync, internal error %d",
        "\n   Registered Velim Resource Manager Devices\n",
    },
    nullptr,
    "An incompatible version of the Velim.dll is being used.\nThe version date of the WYX control is %s, "
    "\nThe version date of Velim.dll is %s.",
    "Velim Resource Manager Compatibility",
};

}  // namespace

CTtsObj::CTtsObj() : CSingleResourceListenMembers(kTtsIdentity, kTtsClass) {}

// Terminate runs here and not in a base destructor, because virtual calls still reach this class's
// overrides only while its own destructor is running.
CTtsObj::~CTtsObj() { Terminate(); }

int CTtsObj::ModuleRunModeInit() {
  Log().Print("ModuleRunModeInit of TTS Object\n");
  return 0;
}

int CTtsObj::DesignModeInit() {
  Log().Print("DesignModeInit of TTS Object\n");
  return 0;
}

int CTtsObj::RunModeInit() {
  Log().Print("RunModeInit of TTS Object\n");
  VerifyProfileVersion("TTS Object");
  // An object defined in this module serves as the key, so the path logged belongs to the module
  // holding this code.
  std::string path = com::ModulePathOf(&kTtsIdentity);
  Log().Print("@W  TTS Object loaded from %s\n", path.c_str());
  ListRegisteredDevices();
  return 0;
}

// The cast gives null both when no device is held and when the device is of another type, so
// callers must test the result.
CTTSDev* CTtsObj::Speaker() { return dynamic_cast<CTTSDev*>(m_pDev); }

HRESULT TtsObj_CreateInstance(REFIID iid, void** out) { return CreateFrameworkObject<CTtsObj>(iid, out); }
