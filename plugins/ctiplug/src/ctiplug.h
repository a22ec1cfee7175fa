// The CTI plug-in's engine callbacks and the client library it drives.
#pragma once
#include "cti/brlapi.h"
#include "rllkit/rllkit.h"

#include <string>

namespace cti {

using Engine = rll::AnsiEngine;
extern Engine g_engine;

// The client library's operations, bound by name when the plug-in starts.
struct Library {
#define BRL_POINTER(ordinal, name, params) std::int32_t(*name) params = nullptr;
  BRL_OPERATIONS(BRL_POINTER)
#undef BRL_POINTER
  brl::ErrorTextFn ErrorText = nullptr;
};
extern Library g_brl;
// False (logged) when the library or one of its operations is missing.
bool LoadLibraryOperations();

void Log(const std::string& line);
// The library's text for an error code.
std::string ErrorText(std::int32_t code);

}  // namespace cti
