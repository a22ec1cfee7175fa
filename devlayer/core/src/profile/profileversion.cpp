/*
 * Checks that the build text stored at the profile root equals GetVUXVersion() exactly. A value
 * that cannot be read, or that takes 4096 bytes or more with its terminator, gives false without
 * the mismatch warning.
 */
#include <cstring>

#include "velim/errors.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"
#include "velim/profile.h"

namespace {
constexpr int kBuildTextSize = 4096;
}

bool VerifyProfileVersion(const char* programName) {
  char built[kBuildTextSize] = "";
  int needed = 0;
  if (!GetProfileRootStr(REGID_VelimBuildDate, built, kBuildTextSize, &needed)) return false;
  if (std::strcmp(built, GetVUXVersion()) == 0) return true;
  ErrStore("orvelglobal", __LINE__);
  Warn_(8,
        "Velim Profile created with Resource Manager=\"%s\"  -  \"%s\" created with Resource "
        "Manager=\"%s\"",
        built, programName ? programName : "", GetVUXVersion());
  return false;
}
