// Life cycle of the device layer. Loading it only remembers its instance;
// every component starts on first use. Clients call Orvel_AddRef when they
// start using the layer and Orvel_RelRef when they stop; the release that
// brings the process's count to 0 runs the shutdown steps in their fixed
// order, so that a later use starts everything again. The count is per
// process, changed under the system-wide mutex "OrvelRelRef_Mutex".
#pragma once
#include "platform/wintypes.h"
#include "vendorapi/trace.h"

extern "C" {
HINSTANCE GetOvDllInstance();
// The layer's module file name, or null (after a message box) when unknown.
const char* OvGetDLLPathName();
long Orvel_AddRef();
// An unbalanced release returns -1, leaves the count at 0 and shuts nothing
// down a second time.
long Orvel_RelRef();
// "Resource Manager Built <Mmm dd yyyy hh:mm:ss>" of this build.
const char* GetVUXVersion();

// Forwarders of the vendor-API trace switches.
LOGERRORSFN OvSetLogErrors(LOGERRORSFN predicate);
int OvSetLogExit(int on);
int OvSetLogEvents(int on);
int OvSetLogOnEntry(int on);
int OvSetLogStructs(int on);
// Stores the hook the event pump calls for vendor events.
void OvSetCBPYMRLLFunc(void (*hook)());
}

using VendorEventHook = void (*)();
VendorEventHook GetVendorEventHook();

// Shutdown steps, run in this order at the last release.
enum class ShutdownStep {
  DeviceManager,  // devices, stores and maps, multicast, shared boards
  Converters,     // converter factories and cached chains
  PromptFiles,    // open prompt files
  PromptBuilder,  // loaded languages
  ProfileStore,   // the profile store is destroyed
};
using ShutdownFn = void (*)();

// A component registers its step once (at load, or when it first starts);
// several functions may share a step and run in registration order. A step
// must tolerate a component that never started. Registering the same
// function twice for a step keeps one entry. False when the step is full.
bool RegisterShutdownStep(ShutdownStep step, ShutdownFn fn);
void UnregisterShutdownStep(ShutdownStep step, ShutdownFn fn);

// Registers at static initialisation:
//   static const ShutdownRegistration s_reg(ShutdownStep::Converters, [] { CCvtMgr::Shutdown(); });
struct ShutdownRegistration {
  ShutdownRegistration(ShutdownStep step, ShutdownFn fn) { RegisterShutdownStep(step, fn); }
};

// The reference-count mutex could not be taken within 30 s: exit code.
constexpr int kRefCountFatalExitCode = 911;
