// The service itself: started by the service manager with the service
// switch, it runs the runtime engine named in QEL.INI [Service] on the
// service thread through its PymDllStart, and stops it through the engine's
// monitor window PYMMONITOR.
#pragma once
#include "platform/wintypes.h"

namespace svc {

// Connects to the service manager as the service; false when it cannot.
bool RunAsService();
void ServiceMain(DWORD argc, char** argv);
void Handler(DWORD control);
// Loads the engine, checks that it is the build QEL.INI asks for and runs
// it; returns when the runtime has stopped or could not start.
void RunRuntime();
// Message boxes of the service process (its own and the engine's) go to
// the trace, standard error and the system journal; nobody sees a box.
void InstallServiceMessageHook();

// The engine monitor window's messages the host sends.
constexpr UINT kMonitorStop = 2029, kMonitorShow = 2031;
constexpr char kMonitorClass[] = "PYMMONITOR";

}  // namespace svc
