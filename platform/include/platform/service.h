// Service programs and their control. A service program hands its main
// routine to StartServiceCtrlDispatcher, which runs it
//   - in the foreground when the program was started with "--foreground"
//     (see ServiceForegroundSwitch): SIGINT/SIGTERM send the stop control;
//   - as a systemd service (Type=notify) when NOTIFY_SOCKET is set: status
//     changes are sent as sd_notify messages, SIGTERM is the stop control;
//   - under the fake manager (QEL_SERVICE_MANAGER=fake) that tests use.
// Otherwise it fails with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT.
// Control codes reach the handler on the dispatcher's thread, through a
// datagram socket at <rundir>/services/<name>.ctl (same user or root only).
// The dispatcher returns once the service has reported SERVICE_STOPPED or
// its main routine has returned (a main routine still running 2 s after the
// stopped report is left to end with the process). SIGINT and SIGTERM are
// blocked in the dispatcher's thread and the threads it starts: call it
// before starting other threads, or block them there too.
//
// The manager calls (OpenSCManager ...) work on systemd units: install
// writes /etc/systemd/system/<name>.service (or the user unit directory when
// not root; $QEL_SYSTEMD_UNIT_DIR overrides both), start/stop/status use
// systemctl. Without a running systemd the unit is still written (systemd
// reads it when it starts); start, stop and status then fail with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT. With QEL_SERVICE_MANAGER=fake
// the state is kept in files under <rundir>/services and StartService spawns
// the binary path's command line itself.
#pragma once
#include "platform/wintypes.h"

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

struct ServiceStatusHandle;
using SERVICE_STATUS_HANDLE = ServiceStatusHandle*;
struct ScHandle;
using SC_HANDLE = ScHandle*;
using LPSERVICE_MAIN_FUNCTION = void (*)(DWORD argc, char** argv);
using LPHANDLER_FUNCTION = void (*)(DWORD control);

struct SERVICE_TABLE_ENTRY {
  const char* lpServiceName;
  LPSERVICE_MAIN_FUNCTION lpServiceProc;
};

constexpr DWORD SERVICE_KERNEL_DRIVER = 0x1, SERVICE_WIN32_OWN_PROCESS = 0x10,
                SERVICE_WIN32_SHARE_PROCESS = 0x20, SERVICE_INTERACTIVE_PROCESS = 0x100;
constexpr DWORD SERVICE_STOPPED = 1, SERVICE_START_PENDING = 2, SERVICE_STOP_PENDING = 3,
                SERVICE_RUNNING = 4, SERVICE_CONTINUE_PENDING = 5, SERVICE_PAUSE_PENDING = 6,
                SERVICE_PAUSED = 7;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x1, SERVICE_ACCEPT_PAUSE_CONTINUE = 0x2,
                SERVICE_ACCEPT_SHUTDOWN = 0x4;
constexpr DWORD SERVICE_CONTROL_STOP = 1, SERVICE_CONTROL_PAUSE = 2, SERVICE_CONTROL_CONTINUE = 3,
                SERVICE_CONTROL_INTERROGATE = 4, SERVICE_CONTROL_SHUTDOWN = 5;
constexpr DWORD SERVICE_BOOT_START = 0, SERVICE_SYSTEM_START = 1, SERVICE_AUTO_START = 2,
                SERVICE_DEMAND_START = 3, SERVICE_DISABLED = 4;
constexpr DWORD SERVICE_ERROR_IGNORE = 0, SERVICE_ERROR_NORMAL = 1;
constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFFu;
// Access rights are accepted for the callers' sake; the user's own rights
// on the unit files and sockets decide.
constexpr DWORD SC_MANAGER_CONNECT = 0x1, SC_MANAGER_CREATE_SERVICE = 0x2,
                SC_MANAGER_LOCK = 0x8, SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr DWORD SERVICE_QUERY_CONFIG = 0x1, SERVICE_CHANGE_CONFIG = 0x2,
                SERVICE_QUERY_STATUS = 0x4, SERVICE_START = 0x10, SERVICE_STOP = 0x20,
                SERVICE_USER_DEFINED_CONTROL = 0x100, SERVICE_ALL_ACCESS = 0xF01FF,
                DELETE = 0x10000;

constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052, ERROR_SERVICE_REQUEST_TIMEOUT = 1053,
                ERROR_SERVICE_ALREADY_RUNNING = 1056, ERROR_SERVICE_DOES_NOT_EXIST = 1060,
                ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061, ERROR_SERVICE_NOT_ACTIVE = 1062,
                ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063, ERROR_SERVICE_EXISTS = 1073,
                ERROR_SERVICE_NOT_IN_EXE = 1083, ERROR_SERVICE_DATABASE_LOCKED = 1055;

// The service program's side.
BOOL StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY* table);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const char* name, LPHANDLER_FUNCTION handler);
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status);

// The controller's side. 'machine' must be null or empty (local only).
SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD access);
SC_HANDLE OpenService(SC_HANDLE manager, const char* name, DWORD access);
// 'binaryPath' is a command line (split by the Windows rules when started);
// 'dependencies' a list of names each ended by '\0', ended by another '\0'.
SC_HANDLE CreateService(SC_HANDLE manager, const char* name, const char* displayName, DWORD access,
                        DWORD serviceType, DWORD startType, DWORD errorControl,
                        const char* binaryPath, const char* loadOrderGroup, DWORD* tagId,
                        const char* dependencies, const char* account, const char* password);
// Changes the binary path, group and dependencies (null: unchanged); the
// other values must be SERVICE_NO_CHANGE or null.
BOOL ChangeServiceConfig(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                         const char* binaryPath, const char* loadOrderGroup, DWORD* tagId,
                         const char* dependencies, const char* account, const char* password,
                         const char* displayName);
BOOL DeleteService(SC_HANDLE service);
// The arguments reach the service main routine after the service's name.
BOOL StartService(SC_HANDLE service, DWORD argc, const char** argv);
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
BOOL CloseServiceHandle(SC_HANDLE handle);
// A lock on the manager's database, held until unlocked (one holder at a time).
using SC_LOCK = void*;
SC_LOCK LockServiceDatabase(SC_HANDLE manager);
BOOL UnlockServiceDatabase(SC_LOCK lock);

namespace plat {
// Removes "--foreground" from argv (argc adjusted) and, when it was there,
// makes StartServiceCtrlDispatcher run the service in the foreground.
bool ServiceForegroundSwitch(int* argc, char** argv);
}  // namespace plat
