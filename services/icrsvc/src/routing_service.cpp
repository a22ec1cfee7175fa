/*
 * Takes the service from the dispatcher call to its last status report. RunRoutingService enters
 * the dispatcher, which calls RoutingServiceMain; that registers the control handler, loads the
 * library, starts both threads, reports running and waits. RoutingCtrlHandler does little on a
 * stop: it reports the pending stop and sets stopRequested, and the waiting main routine then does
 * the closing and joining. The two meet in ServiceState, whose status is kept so that an
 * interrogation can repeat it.
 */
#include "routing_service.h"

#include "event_thread.h"
#include "icrsvc/routing_protocol.h"
#include "mailslot_thread.h"
#include "platform/error.h"
#include "platform/service.h"
#include "platform/sync.h"
#include "routing_context.h"
#include "service_log.h"

#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr char kLogName[] = "[ICRSVC]   ";

// Used by the main routine and by the control handler, which may run on different threads; m keeps
// a change of status and its report together.
struct ServiceState {
  std::mutex m;
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING,
                        SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0, 0, 0, 0};
  SERVICE_STATUS_HANDLE handle = nullptr;
  HANDLE stopRequested = CreateEvent(nullptr, TRUE, FALSE, nullptr);
};

ServiceState& State() {
  // Not deleted anywhere, so a control that arrives while the process exits still finds it.
  static auto* s = new ServiceState;
  return *s;
}

bool Report(DWORD state, DWORD exitCode = 0) {
  ServiceState& s = State();
  std::lock_guard lock(s.m);
  s.status.dwCurrentState = state;
  s.status.dwWin32ExitCode = exitCode;
  // Without a handle nothing is sent and the result is false, but the new state stays stored.
  if (s.handle && SetServiceStatus(s.handle, &s.status)) return true;
  ServiceLog().Print("SetServiceStatus error %ld\n", long(GetLastError()));
  return false;
}

void ReportCurrent() {
  ServiceState& s = State();
  std::lock_guard lock(s.m);
  if (s.handle) SetServiceStatus(s.handle, &s.status);
}

void StartFailed(const char* what, DWORD error) {
  ServiceLog().Print("%s %ld\n", what, long(error));
  LogEvent(IcrEvent::Error);
  Report(SERVICE_STOPPED, error);
}

// The boards are closed first, without state-change messages; then the
// threads are asked to end and joined.
void Stop(RoutingContext& ctx, std::thread& events, std::thread& mailslot) {
  {
    std::lock_guard lock(ctx.lock);
    for (std::uint8_t board : ctx.boards.Found()) {
      // Written straight to the table and not through StateChange, which keeps the client from
      // being told.
      ctx.boards[board].state = routing::Closed;
      ctx.log.PrintDetailed("board %d, sending message %s\n", board, "IF");
      ctx.xds.xds_msg_off(board);
    }
  }
  // The service lock is released by now. A thread in the middle of a reply needs it to finish, and
  // join would otherwise wait for ever.
  ctx.RequestStop();
  mailslot.join();
  events.join();
}

}  // namespace

void RoutingCtrlHandler(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(SERVICE_STOP_PENDING);
      // The event is manual-reset, so a stop that comes before the main routine reaches its wait
      // is not lost.
      SetEvent(State().stopRequested);
      return;
    case SERVICE_CONTROL_INTERROGATE:
      return ReportCurrent();
    default:
      ServiceLog().Print("Unrecognized opcode %ld\n", long(control));
      return ReportCurrent();
  }
}

void RoutingServiceMain(DWORD, char**) {
  CLogFile& log = ServiceLog();
  log.SetDetailed();
  LogEvent(IcrEvent::Loading);
  log.Print("Starting\n");
  log.PrintDetailed("RegisterServiceCtrlHandler(%s, 0x%lx)\n", kRoutingServiceName,
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&RoutingCtrlHandler)));
  State().handle = RegisterServiceCtrlHandler(kRoutingServiceName, RoutingCtrlHandler);
  // With no handle there is no way to report a status, so this exit only logs.
  if (!State().handle) {
    log.Print("RegisterServiceCtrlHandler error %ld\n", long(GetLastError()));
    LogEvent(IcrEvent::Error);
    return;
  }
  XdsApi xds;
  if (!xds.Load()) {
    log.Print("@E %s cannot be loaded or lacks a call\n", kXdsLibraryName);
    return StartFailed("LoadLibrary error", ERROR_MOD_NOT_FOUND);
  }
  // The threads borrow the context and the context borrows xds, so Stop must join both threads
  // before this function returns.
  auto ctx = std::make_unique<RoutingContext>(xds, log);
  log.PrintDetailed("CreateThread(NULL, 0, 0x%lx, NULL, 0, NULL)\n",
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&EventThread)));
  std::thread events([&] { EventThread(*ctx); });
  log.PrintDetailed("CreateThread(NULL, 0, 0x%lx, \"%s\", 0, NULL)\n",
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&MailslotThread)), routing::kRegistrar);
  std::thread mailslot([&] { MailslotThread(*ctx, routing::kRegistrar); });
  log.PrintDetailed("SetServiceStatus(IcrSvcStatusHandle, 0x%lx), dwCurrentState = SERVICE_RUNNING\n",
                    static_cast<unsigned long>(SERVICE_RUNNING));
  // Reported once both threads are created; the boards may still be starting at this point.
  Report(SERVICE_RUNNING);
  WaitForSingleObject(State().stopRequested, INFINITE);
  Stop(*ctx, events, mailslot);
  log.Print("Exiting\n");
  Report(SERVICE_STOPPED);
}

bool RunRoutingService() {
  ServiceLog().SetName(kLogName);
  static const SERVICE_TABLE_ENTRY table[] = {{kRoutingServiceName, RoutingServiceMain}, {nullptr, nullptr}};
  ServiceLog().Print("StartServiceCtrlDispatcher(0x%lx)\n",
                     static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(table)));
  if (StartServiceCtrlDispatcher(table)) return true;
  ServiceLog().Print("StartServiceCtrlDispatcher error = %d\n", int(GetLastError()));
  return false;
}
