// The switching boards' library, loaded by name and bound call by call.
#pragma once
#include "xds/xdslib.h"

struct XdsApi {
#define XDS_POINTER(name, params) int(*name) params = nullptr;
  XDS_CALLS(XDS_POINTER)
#undef XDS_POINTER

  // False when the library or one of its calls is missing.
  bool Load();
};
