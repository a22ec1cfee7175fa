// Stand-ins for the families' registration functions: each family's own
// bi_<prefix>_*.cpp defines the real one, which the linker prefers.
#include "telephony/rm_builtin.h"

__attribute__((weak)) void RegisterTrunkBuiltins() {}
__attribute__((weak)) void RegisterMediaBuiltins() {}
__attribute__((weak)) void RegisterRouteBuiltins() {}
__attribute__((weak)) void RegisterConfBuiltins() {}
__attribute__((weak)) void RegisterFaxBuiltins() {}
__attribute__((weak)) void RegisterTtsBuiltins() {}
__attribute__((weak)) void RegisterVrBuiltins() {}
