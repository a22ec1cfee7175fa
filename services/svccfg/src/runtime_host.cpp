/*
 * Hosts the runtime engine inside a service process. RunAsService hands ServiceMain to the
 * manager's dispatcher; ServiceMain registers Handler, reports the running state and stays in
 * RunRuntime while the engine runs. Control requests reach Handler meanwhile and are passed to the
 * engine through its monitor window. The status record and handles in HostState are shared by
 * these paths, and StopReport makes sure that the stopped state is reported once.
 */
#include "runtime_host.h"

#include "engine/start.h"
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/service.h"
#include "platform/text.h"
#include "platform/window.h"
#include "service_control.h"
#include "service_names.h"
#include "service_settings.h"
#include "service_trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace svc {
namespace {

// The size the start record declares, whatever this build's pointers make it.
constexpr std::uint32_t kStartRecordSize = 152;
constexpr int kNoMonitorExit = 1;
constexpr UINT kIconMask = 0x70;

struct HostState {
  // Recursive because StopReport holds it while it calls SetState, which locks it again; a plain
  // mutex would deadlock there.
  std::recursive_mutex m;
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0};
  SERVICE_STATUS_HANDLE handle = nullptr;
  SC_HANDLE manager = nullptr, service = nullptr;
};

// Never deleted, so a callback that arrives while the process is exiting still finds a live lock
// and status.
HostState& Host() {
  static auto* h = new HostState;
  return *h;
}

void SetState(DWORD state) {
  HostState& h = Host();
  std::lock_guard lock(h.m);
  ServiceTrace("SetState(%s)\n", ServiceStateToStr(state).c_str());
  // The new state is stored even when reporting it fails, and an interrogate request later sends
  // the stored value.
  h.status.dwCurrentState = state;
  if (SetServiceStatus(h.handle, &h.status))
    ServiceTrace("SetServiceStatus %s OK\n", ServiceStateToStr(state).c_str());
  else
    ServiceTrace("SetServiceStatus=0x%lx\n", static_cast<unsigned long>(GetLastError()));
}

// Reported once, by whichever comes first: the stop request, the engine's
// exit callback or the end of the service main routine.
void StopReport() {
  HostState& h = Host();
  std::lock_guard lock(h.m);
  // The cleared handle marks the report as done. After a stop request has reported, the call at
  // the end of ServiceMain finds null here and sends nothing.
  if (h.handle) {
    SetState(SERVICE_STOPPED);
    h.handle = nullptr;
  }
  if (h.service) CloseServiceHandle(h.service);
  if (h.manager) CloseServiceHandle(h.manager);
  // Cleared so that a second call does not close the same handles again.
  h.service = h.manager = nullptr;
}

void ExitCallback() { StopReport(); }

HWND Monitor() {
  HWND w = FindWindow(kMonitorClass, nullptr);
  if (!w) ServiceTrace("FindWindow(\"PYMMONITOR\",NULL)=NULL\n");
  return w;
}

void OnServiceControlStop() {
  // Reported before the engine is asked to stop, because SendMessage returns only when the monitor
  // window has handled the message.
  SetState(SERVICE_STOP_PENDING);
  HWND w = Monitor();
  // Without the monitor window there is no way to ask the engine to stop, so the process ends at
  // once. _Exit runs no exit handlers or destructors and need not flush streams, hence the fflush
  // of all output before it.
  if (!w) {
    std::fflush(nullptr);
    std::_Exit(kNoMonitorExit);
  }
  SendMessage(w, kMonitorStop, 0, 0);
  ServiceTrace("ServiceMain exiting\n");
  StopReport();
}

void TraceStatus() {
  HostState& h = Host();
  // Both handles stay in HostState after this function, also on its early returns; StopReport
  // closes them.
  h.manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!h.manager) {
    ServiceTrace("OpenSCManager=0x%lx\n", static_cast<unsigned long>(GetLastError()));
    return;
  }
  h.service = OpenService(h.manager, kServiceName, SERVICE_QUERY_STATUS);
  SERVICE_STATUS s{};
  if (!h.service || !QueryServiceStatus(h.service, &s)) {
    ServiceTrace("QueryServiceStatus=0x%lx\n", static_cast<unsigned long>(GetLastError()));
    return;
  }
  ServiceTrace("QueryServiceStatus returns:\n");
  ServiceTrace("ServiceType  %s\n", ServiceTypeToStr(s.dwServiceType).c_str());
  ServiceTrace("Controls     %s\n", ControlsAcceptedToStr(s.dwControlsAccepted).c_str());
  ServiceTrace("State        %s\n", ServiceStateToStr(s.dwCurrentState).c_str());
}

// Indexed by control code, from SERVICE_CONTROL_STOP = 1 to the net bind disable code 10, so the
// order must not change. Code 0 has no name.
constexpr const char* kControlNames[] = {nullptr,
                                         "OnServiceControlStop\n",
                                         "OnServiceControlPause\n",
                                         "OnServiceControlContinue\n",
                                         "OnServiceControlInterrogate\n",
                                         "OnServiceControlShutdown\n",
                                         "OnServiceControlParamChange\n",
                                         "OnServiceControlNetBindAdd\n",
                                         "OnServiceControlNetBindRemove\n",
                                         "OnServiceControlNetBindEnable\n",
                                         "OnServiceControlNetBindDisable\n"};

}  // namespace

void Handler(DWORD control) {
  ServiceTrace("Handler(0x%lx)\n", static_cast<unsigned long>(control));
  // Checked against the table size first, since user-defined codes lie beyond its end.
  if (control < std::size(kControlNames) && kControlNames[control]) ServiceTrace("%s", kControlNames[control]);
  switch (control) {
    case SERVICE_CONTROL_STOP: return OnServiceControlStop();
    case SERVICE_CONTROL_PAUSE: return SetState(SERVICE_PAUSED);
    case SERVICE_CONTROL_CONTINUE: return SetState(SERVICE_RUNNING);
    // Sends the stored state again without changing it.
    case SERVICE_CONTROL_INTERROGATE: return SetState(Host().status.dwCurrentState);
    case SERVICE_CONTROL_SHUTDOWN: {
      // Only the stored state changes; nothing is sent to the manager from here.
      std::lock_guard lock(Host().m);
      Host().status.dwCurrentState = SERVICE_STOPPED;
      return;
    }
    case kShowControl:
      // Posted, not sent: the handler need not wait until the window is shown.
      if (HWND w = Monitor()) PostMessage(w, kMonitorShow, 0, 0);
      return;
    default:
      // Codes inside the table without a case, such as the net bind ones, have been traced by name
      // above and need nothing more.
      if (control >= std::size(kControlNames))
        ServiceTrace("Handler(0x%lx), unknown control code\n", static_cast<unsigned long>(control));
  }
}

// Each failed check below shows its error and returns before the engine is started; ServiceMain
// then goes on to report the stop.
void RunRuntime() {
  std::string settings = SettingsFile();
  if (settings.empty()) return ReportError("Missing SettingsFile= in [Service] section of QEL.INI");
  bool debug = DebugEngine();
  std::string dir = StartDir();
  // Done before the engine is loaded and started, so it runs in this folder. A failed change is
  // only traced, and the run goes on in the old folder.
  if (!dir.empty() && chdir(plat::NormalizeSeparators(dir).c_str()) != 0)
    ServiceTrace("StartDir %s: %s\n", dir.c_str(), Win32ErrorText(plat::ErrnoToWin(errno)).c_str());
  std::string path = EngineLibrary(debug);
  if (path.empty())
    return ReportError(
        "Cannot start QEL because runtime DLL location unknown.\r\n\r\nTo fix, add entries to QEL.INI like "
        "this:\r\n\r\n[Service]\r\nDebugDLL=<QEL Debug DLL path name>\r\nNonDebugDLL=<QEL Non-Debug DLL path name>");
  HMODULE lib = LoadLibrary(path.c_str());
  if (!lib)
    return ReportError(
        "Failed to load QEL DLL from \"%s\"\r\nError: %s\r\n\r\nTo fix, correct the QEL.INI entries:\r\n\r\n"
        "[Service]\r\nDebugDLL=<QEL Debug DLL path name>\r\nNonDebugDLL=<QEL Non-Debug DLL path name>",
        path.c_str(), Win32ErrorText().c_str());
  // Each build exports its own flag function. Looking for it catches swapped DebugDLL= and
  // NonDebugDLL= entries before any engine code is called through PymDllStart.
  if (debug && !GetProcAddress(lib, "DebugFlagFunc"))
    return ReportError("DLL \"%s\" does not export \"DebugFlagFunc\". This is not an QEL Debug runtime DLL. Fix "
                       "QEL.INI entry DebugDLL= in section [Service].",
                       path.c_str());
  if (!debug && !GetProcAddress(lib, "NonDebugFlagFunc"))
    return ReportError("DLL \"%s\" does not export \"NonDebugFlagFunc\". This is not a QEL Non-Debug runtime DLL. "
                       "Fix QEL.INI entry NonDebugDLL= in section [Service].",
                       path.c_str());
  auto start = reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart"));
  if (!start)
    return ReportError(
        "DLL \"%s\" does not export a function named PymDllStart. This is not a QEL runtime DLL. Fix DLL "
        "locations specifed in QEL.INI entries:\r\n\r\n[Service]\r\nDebugDLL=<QEL Debug DLL path "
        "name>\r\nNonDebugDLL=<QEL Non-Debug DLL path name>",
        path.c_str());
  // Kept in a named local because the start record holds only a pointer to the text, which must
  // stay valid during the start call.
  std::u16string settingsPath = plat::Utf8ToU16(settings);
  // Zeroed first, so the fields not set below reach the engine as 0 or null.
  PymStartParams params{};
  params.size = kStartRecordSize;
  params.debugFlag = debug;
  params.serviceFlag = 1;
  // Lets the engine report the stop itself, even if its start function has not returned by then.
  params.exitCallback = ExitCallback;
  params.settingsPath = settingsPath.c_str();
  start(&params);
}

void ServiceMain(DWORD argc, char** argv) {
  SetRunningAsService();
  std::string args = plat::Format("ServiceMain(%lu", static_cast<unsigned long>(argc));
  for (DWORD i = 0; i < argc; ++i) args += plat::Format(",%s", argv[i]);
  ServiceTrace("%s)\n", args.c_str());
  HostState& h = Host();
  // Must come before SetState, which needs this handle to report. If registration fails, that is
  // traced and the engine is still run.
  h.handle = RegisterServiceCtrlHandler(kServiceName, Handler);
  if (h.handle)
    ServiceTrace("PymServ service handle = 0x%lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(h.handle)));
  else
    ServiceTrace("RegisterServiceCtrlHandler=0x%lx\n", static_cast<unsigned long>(GetLastError()));
  // Traces the status as the manager holds it before the running state is reported.
  TraceStatus();
  // Set before SetState because one status record carries both the state and the accepted
  // controls.
  h.status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
  SetState(SERVICE_RUNNING);
  // Blocks this service thread until the engine ends or fails to start, so the report below comes
  // last.
  RunRuntime();
  ServiceTrace("ServiceMain exiting\n");
  StopReport();
}

bool RunAsService() {
  // The null pair ends the table. The dispatcher calls ServiceMain on a thread of its own and
  // returns when the service has stopped.
  static const SERVICE_TABLE_ENTRY table[] = {{kServiceName, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcher(table);
}

void InstallServiceMessageHook() {
  plat::SetMessageBoxHook([](const std::string& text, const std::string& caption, UINT type) {
    ServiceTrace("MessageBox(\"%s\", \"%s\")\n", text.c_str(), caption.c_str());
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // Every other icon, warnings included, is logged as information.
    bool error = (type & kIconMask) == MB_ICONERROR;
    plat::ReportEvent(kServiceName, error ? plat::EventLogType::Error : plat::EventLogType::Information,
                      caption + ": " + text);
    // The caller gets an answer at once, as no user is there to press a button.
    return plat::DefaultButton(type);
  });
}

}  // namespace svc
