// The service IcrSvc: its main routine starts the board event thread and the
// mailslot thread; the stop (and the system's shutdown) closes the boards,
// asks both threads to end and joins them.
#pragma once
#include "platform/wintypes.h"

constexpr char kRoutingServiceName[] = "IcrSvc";

void RoutingServiceMain(DWORD argc, char** argv);
void RoutingCtrlHandler(DWORD control);
// Runs the service under the service manager (or in the foreground); the
// result of the dispatcher.
bool RunRoutingService();
