// The device layer must be the one this engine was built with: their build
// texts are compared byte for byte before anything else starts.
#include <cstring>
#include <string>

#include "engine/start.h"
#include "platform/debug.h"
#include "qel/build_stamp.h"
#include "velim/layer.h"

const char* resmgr_build_string() { return QEL_BUILD_STAMP; }

bool verify_orvel_version(const char* layerVersion, const char* layerPath) {
  const char* own = resmgr_build_string();
  if (layerVersion && std::strcmp(layerVersion, own) == 0) return true;
  std::string text = "QEL loaded from " + engine_module_path() + "\nexpects " + own +
                     "\n\nVelim Resource Manager loaded from " + (layerPath ? layerPath : "") +
                     "\nis " + (layerVersion ? layerVersion : "");
  MessageBox(0, text.c_str(), "Mismatched Versions of QEL and Velim Resource Manager",
             MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  return false;
}

bool VerifyOrvelDllVersion() { return verify_orvel_version(GetVUXVersion(), OvGetDLLPathName()); }
