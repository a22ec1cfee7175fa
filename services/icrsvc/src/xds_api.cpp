/*
 * Loads the library and looks up each name in XDS_CALLS; a missing one makes the result false, but
 * the rest are still bound.
 */
#include "xds_api.h"

#include "platform/dynlib.h"

bool XdsApi::Load() {
  HMODULE lib = LoadLibrary(kXdsLibraryName);
  if (!lib) return false;
  bool all = true;
#define XDS_BIND(name, params)                                              \
  name = reinterpret_cast<decltype(name)>(GetProcAddress(lib, #name));      \
  all = all && name;
  XDS_CALLS(XDS_BIND)
#undef XDS_BIND
  return all;
}
