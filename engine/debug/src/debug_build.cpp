// What marks libengined as the debugging build: its banner and the marker
// export hosts look up by name.
#include "engine/start.h"

std::string build_banner() { return "QEL 9.2.0 (Debug) Built " __DATE__ " " __TIME__ "\n"; }

extern "C" void DebugFlagFunc() {}
