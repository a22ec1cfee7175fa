/*
 * Talks to the service manager for the command line and the panel: it installs, removes, starts,
 * stops and queries the one service. The functions open fresh handles for each call, mostly
 * through Opened, and ask just for the access they need. Failure is a false result with the reason
 * left in the thread's last error, so cleanup must not disturb that value before the caller reads
 * it.
 */
#include "service_control.h"

#include "command_line.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/service.h"
#include "service_names.h"
#include "service_settings.h"
#include "service_trace.h"

namespace svc {
namespace {

constexpr DWORD kStopWaitMs = 30000, kStopPollMs = 50;

// The manager and the service, closed when it goes.
class Opened {
 public:
  Opened(DWORD managerAccess, DWORD serviceAccess, bool traceMissing = true) {
    manager_ = OpenSCManager(nullptr, nullptr, managerAccess);
    if (!manager_) {
      ServiceTrace("OpenSCManager=%s\n", Win32ErrorText().c_str());
      return;
    }
    // Access 0 opens the manager alone, for callers that open or create the service themselves.
    if (!serviceAccess) return;
    service_ = OpenService(manager_, kServiceName, serviceAccess);
    // A missing service can be an ordinary answer; with traceMissing false it leaves no trace,
    // while other errors still do.
    if (!service_ && (traceMissing || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST))
      ServiceTrace("OpenService=%s\n", Win32ErrorText().c_str());
  }
  ~Opened() {
    // Closing handles could overwrite the error that the caller is about to show, so it is saved
    // and put back.
    DWORD error = GetLastError();
    if (service_) CloseServiceHandle(service_);
    if (manager_) CloseServiceHandle(manager_);
    SetLastError(error);
  }
  SC_HANDLE manager() const { return manager_; }
  SC_HANDLE service() const { return service_; }

 private:
  SC_HANDLE manager_ = nullptr, service_ = nullptr;
};

// "a;b" as the manager takes it: each name ended by '\0', then one more.
std::string DependencyList(const std::string& text) {
  std::string list = text;
  for (char& c : list)
    if (c == ';') c = '\0';
  // "a;b" becomes a, '\0', b, '\0', '\0'. Empty text gives an empty list, which clears the
  // dependencies of an existing service, where a null pointer would keep them.
  return list + '\0' + '\0';
}

bool Control(DWORD control) {
  // Asks for both the stop and the user-defined right, as stop and show requests share this
  // function.
  Opened o(SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_USER_DEFINED_CONTROL | SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  if (!o.service()) return false;
  if (ControlService(o.service(), control, &status)) return true;
  ServiceTrace("ControlService=%s\n", Win32ErrorText().c_str());
  return false;
}

}  // namespace

// The quotes keep a path with spaces in one piece; the switch makes the started program act as the
// service.
std::string BinaryPath() { return "\"" + plat::ExecutablePath() + "\" " + kRunServiceSwitch; }

bool InstallService() {
  Opened o(SC_MANAGER_ALL_ACCESS, 0);
  if (!o.manager()) return false;
  // Held from the lookup to the change or creation. Failing to get the lock does not end the
  // installation; it is just not released later.
  SC_LOCK lock = LockServiceDatabase(o.manager());
  std::string path = BinaryPath(), group = GroupName(), deps = DependencyList(Dependencies());
  DWORD tag = 0;
  DWORD* tagRequest = WantsGroupTag() ? &tag : nullptr;
  bool ok;
  // An existing service gets the new path, group and dependencies. Its type, start mode, error
  // control, account and display name stay as they are.
  if (SC_HANDLE existing = OpenService(o.manager(), kServiceName, SERVICE_CHANGE_CONFIG)) {
    ok = ChangeServiceConfig(existing, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, path.c_str(),
                             group.c_str(), tagRequest, deps.data(), nullptr, nullptr, nullptr);
    CloseServiceHandle(existing);
  } else {
    SC_HANDLE created = CreateService(o.manager(), kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_DEMAND_START,
                                      SERVICE_ERROR_NORMAL, path.c_str(), group.c_str(), tagRequest, deps.data(),
                                      nullptr, nullptr);
    ok = created != nullptr;
    if (created) CloseServiceHandle(created);
    else ServiceTrace("CreateService=0x%lx\n", static_cast<unsigned long>(GetLastError()));
  }
  // Taken before unlocking, which could replace it.
  DWORD error = GetLastError();
  if (lock) UnlockServiceDatabase(lock);
  SetLastError(error);
  return ok;
}

bool RemoveService() {
  Opened o(SC_MANAGER_ALL_ACCESS, 0);
  if (!o.manager()) return false;
  SC_LOCK lock = LockServiceDatabase(o.manager());
  SC_HANDLE s = OpenService(o.manager(), kServiceName, DELETE);
  bool ok = s && DeleteService(s);
  // Saved before the trace, the closing and the unlocking, so the caller sees why opening or
  // deleting failed.
  DWORD error = GetLastError();
  if (!s) ServiceTrace("OpenService=%s\n", Win32ErrorText(error).c_str());
  if (s) CloseServiceHandle(s);
  if (lock) UnlockServiceDatabase(lock);
  SetLastError(error);
  return ok;
}

bool StartRuntimeService() {
  Opened o(SC_MANAGER_CONNECT, SERVICE_START);
  if (!o.service()) return false;
  std::string self = plat::ExecutablePath();
  // Start arguments for the service, which ServiceMain writes to the trace.
  const char* args[] = {self.c_str(), kRunServiceSwitch};
  if (StartService(o.service(), 2, args)) return true;
  ServiceTrace("StartService=%s\n", Win32ErrorText().c_str());
  return false;
}

bool StopRuntimeService() {
  if (!Control(SERVICE_CONTROL_STOP)) return false;
  DWORD state = 0;
  // At most 30000 / 50 = 600 polls. Only the sleeps are counted, so slow queries make the real
  // wait longer.
  for (DWORD waited = 0; waited < kStopWaitMs; waited += kStopPollMs) {
    if (!QueryRunState(&state)) return false;
    if (state == SERVICE_STOPPED) return true;
    Sleep(kStopPollMs);
  }
  // The stop request itself succeeded, so a timeout needs its own error for the caller to show.
  SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
  return false;
}

bool ControlRuntimeService(DWORD control) { return Control(control); }

bool QueryInstallState(bool* installed) {
  Opened o(SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG, false);
  if (!o.manager()) return false;
  *installed = o.service() != nullptr;
  // A missing service is a successful answer of "not installed". The last error is still the one
  // from OpenService, because the constructor traces nothing in that case.
  return *installed || GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
}

bool QueryRunState(DWORD* state) {
  Opened o(SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  // On failure the caller's state is left unchanged.
  if (!o.service() || !QueryServiceStatus(o.service(), &status)) return false;
  *state = status.dwCurrentState;
  return true;
}

void ShowStatus() {
  bool installed = false;
  DWORD state = 0;
  // The install state comes first, so a missing service gets a plain message and not an error.
  if (!QueryInstallState(&installed)) return ReportError("Error getting install state, %s", Win32ErrorText().c_str());
  if (!installed) {
    MessageBox(0, "Not installed", kCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!QueryRunState(&state))
    return ReportError("Service is installed, error getting run state, %s", Win32ErrorText().c_str());
  MessageBox(0, ServiceStateToStr(state).c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
}

}  // namespace svc
