// The library exports a function under its name followed by "PublicWrapper";
// the declaration gives the export the function's own type.
#pragma once
#include "model.h"

#define RCAPI_EXPORT(name) extern "C" decltype(name) name##PublicWrapper
