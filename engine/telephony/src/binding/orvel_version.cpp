// The device layer must be the one this engine was built with: their build
// texts are compared byte for byte before anything else starts.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/start.h"
#include "platform/debug.h"
#include "qel/build_stamp.h"
#include "telephony/rm_engine.h"
#include "velim/layer.h"

// Guards the start against a mismatched installation. VerifyOrvelDllVersion passes the layer's
// reported version and path to verify_orvel_version, which compares that version with the build
// text compiled in here; on a mismatch it shows both in a message box and returns false.
const char* resmgr_build_string() { return QEL_BUILD_STAMP; }

bool verify_orvel_version(const char* layerVersion, const char* layerPath) {
  const char* own = resmgr_build_string();
  // A layer that reports no version (null) counts as a mismatch and never reaches strcmp.
  if (layerVersion && std::strcmp(layerVersion, own) == 0) return true;
  char text[1025];
  // snprintf cuts the text at 1024 characters, so very long paths cost the version lines at the
  // end first.
  std::snprintf(text, sizeof text,
                "The version of QEL installed does not match the version of Velim Resource Manager installed."
                "The version of QEL must match the version of Velim Resource Manager it shipped with. If the QEL "
                "or Velim Resource Manager have been updated but not both a mismatch can occur.\n\n"
                "QEL location = %s\nVelim Resource Manager location = %s\n\nQEL version = %s\n"
                "Velim Resource Manager version = %s",
                engine_module_path().c_str(), layerPath ? layerPath : "", own, layerVersion ? layerVersion : "");
  MessageBox(0, text, "Mismatched Versions of QEL and Velim Resource Manager",
             MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  return false;
}

bool VerifyOrvelDllVersion() { return verify_orvel_version(GetVUXVersion(), OvGetDLLPathName()); }
