// A debug build's markers only: the service host must refuse it where the
// non-debug engine is asked for. Its PymDllStart leaves "started".
#include "engine/start.h"

#include <fstream>

extern "C" void DebugFlagFunc() {}

extern "C" void PymDllStart(PymStartParams*) { std::ofstream("started") << "started\n"; }
