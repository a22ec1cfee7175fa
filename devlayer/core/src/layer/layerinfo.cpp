// The layer's own instance, path and build stamp, and the forwarders of the
// trace switches.
#include <atomic>

#include "bindingbox.h"
#include "qel/build_stamp.h"
#include "platform/dynlib.h"
#include "velim/critsec.h"
#include "velim/layer.h"

namespace {

HINSTANCE g_instance = nullptr;
CStaticCritSec g_pathLock;
// Guarded by g_pathLock while it is filled. A first character other than zero means the path is
// known; after that the buffer is not written again, so the pointer given out stays good.
char g_path[MAX_PATH];
std::atomic<VendorEventHook> g_vendorEventHook{nullptr};

// Attach: remember the instance handle, nothing else.
__attribute__((constructor)) void OnAttach() { g_instance = plat::ModuleOf(reinterpret_cast<const void*>(&OnAttach)); }

}  // namespace

HINSTANCE GetOvDllInstance() { return g_instance; }

const char* OvGetDLLPathName() {
  CCritSecLock lock(g_pathLock);
  if (g_path[0]) return g_path;
  if (!g_instance || GetModuleFileName(g_instance, g_path, MAX_PATH) == 0 || !g_path[0]) {
    // Emptied again so that a failed attempt is not taken for a stored path; the next call tries
    // afresh and shows the box again if it fails.
    g_path[0] = '\0';
    BindingBox("GetModuleFileName failed.\nCould not get the module file name for Velim.dll.",
               "Velim.dll, OVGetModulePath()");
    return nullptr;
  }
  return g_path;
}

const char* GetVUXVersion() { return QEL_BUILD_STAMP; }

LOGERRORSFN OvSetLogErrors(LOGERRORSFN predicate) { return SetLogErrors(predicate); }
int OvSetLogExit(int on) { return SetLogExit(on); }
int OvSetLogEvents(int on) { return SetLogEvents(on); }
int OvSetLogOnEntry(int on) { return SetLogOnEntry(on); }
int OvSetLogStructs(int on) { return SetLogStructs(on); }

void OvSetCBPYMRLLFunc(void (*hook)()) { g_vendorEventHook = hook; }

VendorEventHook GetVendorEventHook() { return g_vendorEventHook.load(); }
