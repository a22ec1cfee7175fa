/*
 * Loads TAPI32.DLL at run time and looks up the line functions by name, so the program starts
 * without the library. Tapi() hands out the one shared table; callers must test an entry for null
 * before calling it.
 */
#include "tapibinding.h"

#include "platform/dynlib.h"

namespace {

template <class F>
void Bind(HMODULE lib, const char* name, F& fn) {
  // A missing library or export gives null here, not an error.
  fn = lib ? reinterpret_cast<F>(GetProcAddress(lib, name)) : nullptr;
}

TapiApi Load() {
  TapiApi api;
  HMODULE lib = LoadLibrary("TAPI32.DLL");
  Bind(lib, "lineInitializeEx", api.initializeEx);
  Bind(lib, "lineShutdown", api.shutdown);
  Bind(lib, "lineNegotiateAPIVersion", api.negotiate);
  Bind(lib, "lineGetDevCaps", api.getDevCaps);
  Bind(lib, "lineOpen", api.open);
  Bind(lib, "lineClose", api.close);
  Bind(lib, "lineGetID", api.getId);
  Bind(lib, "lineMakeCall", api.makeCall);
  Bind(lib, "lineAnswer", api.answer);
  Bind(lib, "lineDrop", api.drop);
  Bind(lib, "lineDeallocateCall", api.deallocateCall);
  Bind(lib, "lineMonitorDigits", api.monitorDigits);
  Bind(lib, "lineGetCallInfo", api.getCallInfo);
  return api;
}

}  // namespace

const TapiApi& Tapi() {
  // Loaded on the first call and kept; initialization of a local static is thread-safe.
  static const TapiApi api = Load();
  return api;
}
