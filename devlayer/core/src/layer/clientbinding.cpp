// The client's callbacks, bound by plain name on first need and cached. The
// lookups take no lock: racing threads bind the same pointer.
#include <atomic>
#include <mutex>

#include "bindingbox.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "velim/client_binding.h"
#include "velim/client_exports.h"
#include "vendorapi/trace.h"

namespace {

std::atomic<ORVELERR_FN> g_errFn{nullptr};
std::atomic<ORVELWARNING_FN> g_warnFn{nullptr};
// A separate flag, because a null instance from the client must still count as fetched.
std::atomic<bool> g_haveInstance{false};
std::atomic<HINSTANCE> g_instance{nullptr};
std::once_flag g_firstLoad;

long HandleNumber(HMODULE module) { return static_cast<long>(reinterpret_cast<intptr_t>(module)); }

// Looks an export up in the client; shows 'text' (with the module number
// formatted in) and gives null when it is missing.
template <class Fn>
Fn ClientExport(const char* name, const char* text, const char* title) {
  // GetClientHModule ends the process when it finds no client, so a missing export is the one
  // failure handled here.
  HMODULE client = nullptr;
  GetClientHModule(&client);
  auto fn = reinterpret_cast<Fn>(GetProcAddress(client, name));
  if (!fn) BindingBox(plat::Format(text, HandleNumber(client)), title);
  return fn;
}

}  // namespace

// False means either that the client lacks the export or that its handler returned false.
bool DispatchClientError(const ERR_DATA& data) {
  ORVELERR_FN fn = g_errFn.load();
  if (!fn) {
    fn = ClientExport<ORVELERR_FN>("OrvelErr",
                                   "Could not locate the OrvelErr() function in Velim.dll Client.\n"
                                   "::GetProcAddress(%ld, OrvelErr)=NULL",
                                   "Velim.dll:  OrvelErr()");
    // A failed lookup is not cached: the next error searches again and shows the box again.
    if (!fn) return false;
    g_errFn = fn;
  }
  return fn(data);
}

void DispatchClientWarning(const ERR_DATA& data) {
  ORVELWARNING_FN fn = g_warnFn.load();
  if (!fn) {
    fn = ClientExport<ORVELWARNING_FN>(
        "OrvelWarning",
        "Could not locate the OrvelWarning() function in Velim.dll client.\n"
        "::GetProcAddress(%ld, OrvelWarning)=NULL",
        "Velim.dll:  OrvelWarning()");
    if (!fn) return;
    g_warnFn = fn;
  }
  fn(data);
}

bool GetClientInstance(HINSTANCE* instance) {
  if (!g_haveInstance.load()) {
    auto fn = ClientExport<VUXGETINSTANCEHANDLE_FN>(
        "VuxGetInstanceHandle",
        "Could not find the VuxGetInstanceHandle() function in Velim.dll client.\n"
        "GetProcAddress(%ld, VuxGetInstanceHandle)=NULL",
        "Velim.dll:  VuxGetInstanceHandle()");
    if (!fn) return false;
    // Stored before the flag, so a thread that sees the flag set also reads the handle.
    g_instance = fn();
    g_haveInstance = true;
  }
  *instance = g_instance.load();
  return true;
}

void OnFirstDllLoad() {
  // A missing export still uses up the once, so its box is not repeated by later calls. The
  // client's callback runs inside call_once and must not call OnFirstDllLoad again, which would
  // deadlock.
  std::call_once(g_firstLoad, [] {
    auto getWriter = ClientExport<OVGETLOGWRITEF_FN>(
        "OvGetLogWritef",
        "Could not locate OvGetLogWritef() in Velim.dll client.\nPlease report this to "
        "Technical Support.\n::GetProcAddress(%ld, OvGetLogWritef)=NULL",
        "Velim.dll:  OnFirstDllLoad()");
    if (!getWriter) return;
    // Set before the client's callback runs, so that log output made during the callback finds its
    // writer. Without the getter the callback is skipped as well.
    SetLogWritef(getWriter());
    auto firstLoad = ClientExport<OVONFIRSTDLLLOAD_FN>(
        "OvOnFirstDllLoad",
        "Could not locate OvOnFirstDllLoad() in Velim.dll client.\nPlease report this to "
        "Technical Support.\n::GetProcAddress(%ld, OvOnFirstDllLoad)=NULL",
        "Velim.dll:  OnFirstDllLoad()");
    if (firstLoad) firstLoad();
  });
}
