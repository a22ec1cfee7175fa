/*
 * Binds bus functions of NTGDK.DLL by name on the first call of GfaxBus; later calls return the
 * same table. A missing library or export leaves null pointers, so callers must test before
 * calling.
 */
#include "gfaxbinding.h"

#include "platform/dynlib.h"

namespace {

template <class F>
void Bind(HMODULE lib, const char* name, F& fn) {
  fn = lib ? reinterpret_cast<F>(GetProcAddress(lib, name)) : nullptr;
}

GfaxBusApi Load() {
  GfaxBusApi api;
  HMODULE lib = LoadLibrary("NTGDK.DLL");
  Bind(lib, "gl_scenter", api.scenter);
  Bind(lib, "gl_scexit", api.scexit);
  Bind(lib, "gl_getxmitslot", api.getxmitslot);
  Bind(lib, "gl_listen", api.listen);
  Bind(lib, "gl_unlisten", api.unlisten);
  Bind(lib, "gfdRemoteRequest", api.remoteRequest);
  return api;
}

}  // namespace

const GfaxBusApi& GfaxBus() {
  static const GfaxBusApi api = Load();
  return api;
}
