// The engine's own table of the callbacks plug-ins bind by name: a plug-in
// asking the engine library for "getpid" gets the task number, while the C
// library's getpid stays the one the rest of the process calls.
#include <cstring>
#include <iterator>

#include "plugin_exports.h"
#include "platform/dynlib.h"

namespace {

struct Export {
  const char* name;
  FARPROC fn;
};

template <class F>
FARPROC fn(F* f) {
  return reinterpret_cast<FARPROC>(f);
}

const Export kExports[] = {
    {"getpid", fn(rll_getpid)},         {"suspend", fn(suspend)},
    {"suspterm", fn(suspterm)},         {"wakeup", fn(wakeup)},
    {"wakeupW", fn(wakeupW)},           {"hangup", fn(hangup)},
    {"hangup_t", fn(hangup_t)},         {"pymlog", fn(pymlog)},
    {"pymlogW", fn(pymlogW)},           {"vid_write", fn(vid_write)},
    {"vid_writeW", fn(vid_writeW)},     {"deventf", fn(deventf)},
    {"ueventf", fn(ueventf)},           {"dtasknotify", fn(dtasknotify)},
    {"settaskvar", fn(settaskvar)},     {"settaskvarW", fn(settaskvarW)},
    {"gettaskvar", fn(gettaskvar)},     {"gettaskvarW", fn(gettaskvarW)},
    {"gettaskgen", fn(gettaskgen)},     {"wakeupGenW", fn(wakeupGenW)},
};

FARPROC lookup(const char* name) {
  for (const Export& e : kExports)
    if (std::strcmp(e.name, name) == 0) return e.fn;
  return nullptr;
}

// Set while the library is loaded.
struct Registration {
  Registration() { plat::SetModuleExports(plat::ModuleOf(reinterpret_cast<const void*>(&lookup)), lookup); }
  ~Registration() { plat::SetModuleExports(plat::ModuleOf(reinterpret_cast<const void*>(&lookup)), nullptr); }
} g_registration;

}  // namespace
