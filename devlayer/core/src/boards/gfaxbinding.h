// The fax library's SC-bus functions, bound by name at first use. Members
// are null when the library or the function is missing.
#pragma once
#include "sim/gfax.h"

struct GfaxBusApi {
  int (*scenter)() = nullptr;
  int (*scexit)() = nullptr;
  int (*getxmitslot)(int, SC_TSINFO*) = nullptr;
  int (*listen)(int, SC_TSINFO*) = nullptr;
  int (*unlisten)(int) = nullptr;
  int (*remoteRequest)(int, int, int, int, int, void*, int, int*) = nullptr;
};

const GfaxBusApi& GfaxBus();
