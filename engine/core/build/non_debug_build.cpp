// What marks libengine as the build without debugger hooks: its banner, the
// marker export hosts look up by name, and its display library.
#include "engine/start.h"

std::string build_banner() { return "QEL 9.2.0 (non-Debug) Built " __DATE__ " " __TIME__ "\n"; }

const char* display_library_name() { return "engineui.dll"; }

extern "C" void NonDebugFlagFunc() {}
