// What marks libengined as the debugging build: its banner, the marker
// export hosts look up by name, and its display library, which binds to it.
#include "engine/start.h"

std::string build_banner() { return "QEL 9.2.0 (Debug) Built " __DATE__ " " __TIME__ "\n"; }

const char* display_library_name() { return "engineuid.dll"; }

extern "C" void DebugFlagFunc() {}
