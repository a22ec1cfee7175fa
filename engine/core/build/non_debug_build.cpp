// What marks libengine as the build without debugger hooks: its banner and
// the marker export hosts look up by name.
#include "engine/start.h"

std::string build_banner() { return "QEL 9.2.0 (non-Debug) Built " __DATE__ " " __TIME__ "\n"; }

extern "C" void NonDebugFlagFunc() {}
