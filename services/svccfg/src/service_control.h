// The service PYMRuntimeService as the service manager knows it: install,
// remove, start, stop, controls and queries. Each opens the manager and the
// service for itself and closes both before it returns.
#pragma once
#include "platform/wintypes.h"

#include <string>

namespace svc {

constexpr char kServiceName[] = "PYMRuntimeService";
constexpr char kDisplayName[] = "QEL Runtime Service";
constexpr char kCaption[] = "QEL Service";
// The user-defined control that asks the runtime to show itself.
constexpr DWORD kShowControl = 128;

// This program's full path in quotes, then the service switch.
std::string BinaryPath();
// An existing service keeps its type, start type and display name; its
// binary path, group, tag request and dependencies are written anew.
bool InstallService();
bool RemoveService();
bool StartRuntimeService();
// Returns once the service has stopped (its runtime's stop steps done).
bool StopRuntimeService();
bool ControlRuntimeService(DWORD control);
// False when the state cannot be read; a missing service is not installed.
bool QueryInstallState(bool* installed);
bool QueryRunState(DWORD* state);
void ShowStatus();

}  // namespace svc
