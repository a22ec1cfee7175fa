// Shared by the device base's sources.
#pragma once
#include "velim/dev.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

// Records the device base's source ("dev", base 42000) for the next report.
#define DEVSTORE() ErrStore("dev", __LINE__)

// Technology name after its first underscore.
inline const char* TechName(TECHTYPE tech) { return StripPrefix(TechTypeToStr(tech)); }
inline const char* ResName(RESTYPE res) { return StripPrefix(ResTypeToStr(res)); }

// Reports that a neighbour component has not installed a function the step needs.
bool DevLinkMissing(const char* what);

// A posted state change.
struct CDev::StateMsg {
  DEVSTATE state;
  const char* file;
  int line;
};
