/*
 * Fills one process-wide table of function pointers from NTGDK.DLL, which is not unloaded here.
 */
#include "gfaxbinding.h"

#include "platform/dynlib.h"

namespace {

GfaxBusApi Load() {
  GfaxBusApi api;
  HMODULE lib = LoadLibrary("NTGDK.DLL");
  BindProc(lib, "gl_scenter", api.scenter);
  BindProc(lib, "gl_scexit", api.scexit);
  BindProc(lib, "gl_getxmitslot", api.getxmitslot);
  BindProc(lib, "gl_listen", api.listen);
  BindProc(lib, "gl_unlisten", api.unlisten);
  BindProc(lib, "gfdRemoteRequest", api.remoteRequest);
  return api;
}

}  // namespace

const GfaxBusApi& GfaxBus() {
  // The static is initialised once, even if several threads call first.
  static const GfaxBusApi api = Load();
  return api;
}
