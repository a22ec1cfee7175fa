/*
 * Binds the line library's functions by name into one table, which the trunk and the scanner both
 * call through.
 */
#include "tapibinding.h"

#include "platform/dynlib.h"

namespace {

TapiApi Load() {
  TapiApi api;
  HMODULE lib = LoadLibrary("TAPI32.DLL");
  BindProc(lib, "lineInitializeEx", api.initializeEx);
  BindProc(lib, "lineShutdown", api.shutdown);
  BindProc(lib, "lineNegotiateAPIVersion", api.negotiate);
  BindProc(lib, "lineGetDevCaps", api.getDevCaps);
  BindProc(lib, "lineOpen", api.open);
  BindProc(lib, "lineClose", api.close);
  BindProc(lib, "lineGetID", api.getId);
  BindProc(lib, "lineMakeCall", api.makeCall);
  BindProc(lib, "lineAnswer", api.answer);
  BindProc(lib, "lineDrop", api.drop);
  BindProc(lib, "lineDeallocateCall", api.deallocateCall);
  BindProc(lib, "lineMonitorDigits", api.monitorDigits);
  BindProc(lib, "lineGetCallInfo", api.getCallInfo);
  return api;
}

}  // namespace

const TapiApi& Tapi() {
  // The static local is filled once, on the first call, even if several threads arrive together;
  // later calls return the same table.
  static const TapiApi api = Load();
  return api;
}
