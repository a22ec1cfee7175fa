// Stand-ins for the families' registration functions: each family's own
// bi_<prefix>_*.cpp defines the real one, which the linker prefers.
#include "telephony/rm_builtin.h"

__attribute__((weak)) bool RegisterTrunkBuiltins() { return true; }
__attribute__((weak)) bool RegisterMediaBuiltins() { return true; }
__attribute__((weak)) bool RegisterRouteBuiltins() { return true; }
__attribute__((weak)) bool RegisterConfBuiltins() { return true; }
__attribute__((weak)) bool RegisterFaxBuiltins() { return true; }
__attribute__((weak)) bool RegisterTtsBuiltins() { return true; }
__attribute__((weak)) bool RegisterVrBuiltins() { return true; }
