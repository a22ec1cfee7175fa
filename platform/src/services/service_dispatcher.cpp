// The service program's side: runs the service main routine on its own
// thread and delivers controls (signals and control datagrams) to the
// registered handler on the dispatcher's thread.
#include "io_object.h"
#include "ipc_socket.h"
#include "platform/error.h"
#include "platform/service.h"
#include "platform/text.h"
#include "service_files.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs one service inside the current process. StartServiceCtrlDispatcher works out who hosts the
// process, starts the service main routine on a new thread and stays in ControlLoop on the calling
// thread, where stop signals and control datagrams become handler calls. The main routine
// registers its handler and reports its state through SetServiceStatus, which publishes it and
// wakes the loop on a stop. Both threads share one ServiceStatusHandle under its mutex, and it
// accepts handlers and reports only while a dispatcher is active.
enum class ServiceHost { None, Foreground, Systemd, Fake };

// The one service this process runs.
struct ServiceStatusHandle {
  // Guards the fields below. It is not recursive, so the handler must be called without it.
  std::mutex m;
  bool active = false;
  std::string name;
  ServiceHost host = ServiceHost::None;
  // Null until the main routine registers one; controls that arrive before that are dropped.
  LPHANDLER_FUNCTION handler = nullptr;
  SERVICE_STATUS status{};
  int wakeFd = -1;   // written when SERVICE_STOPPED is reported or the main routine returns
};

namespace {

// Has to be set before the dispatcher starts, because the host is worked out once at that point.
std::atomic<bool> gForeground{false};
// How long the dispatcher waits for the main routine to return once the control loop has ended.
constexpr DWORD kMainGraceMs = 2000;

ServiceStatusHandle& TheService() {
  static auto* s = new ServiceStatusHandle;
  return *s;
}

// The order matters: the foreground switch wins over any environment, and a notify socket wins
// over the fake manager. The fake host also needs QEL_SERVICE_NAME to match, so a program that
// merely inherits QEL_SERVICE_MANAGER is not taken for a service.
ServiceHost HostFor(const std::string& name) {
  if (gForeground) return ServiceHost::Foreground;
  if (std::getenv("NOTIFY_SOCKET")) return ServiceHost::Systemd;
  const char* manager = std::getenv("QEL_SERVICE_MANAGER");
  const char* hosted = std::getenv("QEL_SERVICE_NAME");
  if (manager && std::strcmp(manager, "fake") == 0 && hosted && plat::IEquals(hosted, name))
    return ServiceHost::Fake;
  return ServiceHost::None;
}

// Adds one to the event counter. The count stays until it is read, so a wake sent before the loop
// polls is not lost.
void Wake(int fd) {
  std::uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
}

// Called with the mutex held, except for the first report, which is made before the service thread
// exists.
void Publish(ServiceStatusHandle& s) {
  if (s.host == ServiceHost::Foreground) return;
  plat::WriteServiceStatus(s.name, s.status);
  if (s.host != ServiceHost::Systemd) return;
  // A pending start sends nothing, so systemd keeps waiting for READY=1 as the unit's Type=notify
  // asks. Continuing after a pause sends the running message again.
  switch (s.status.dwCurrentState) {
    case SERVICE_RUNNING: plat::NotifySystemd("READY=1\nSTATUS=Running"); break;
    case SERVICE_STOP_PENDING: plat::NotifySystemd("STOPPING=1\nSTATUS=Stopping"); break;
    case SERVICE_STOPPED: plat::NotifySystemd("STATUS=Stopped"); break;
    case SERVICE_PAUSED: plat::NotifySystemd("STATUS=Paused"); break;
    default: break;
  }
}

int ControlSocket(const std::string& name) {
  std::string path = plat::ServiceFile(name, ".ctl");
  if (path.empty()) return -1;
  // A socket file left by an earlier run would make the bind fail.
  unlink(path.c_str());
  int fd = plat::BindUnix(SOCK_DGRAM, path);
  int on = 1;
  // Makes the kernel attach the sender's credentials to each datagram, for the sender check on
  // receipt.
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  return fd;
}

void Deliver(DWORD control) {
  ServiceStatusHandle& s = TheService();
  LPHANDLER_FUNCTION handler;
  {
    // The handler is copied under the lock and called after it is released. A handler normally
    // calls SetServiceStatus, which takes the same mutex and would otherwise deadlock.
    std::lock_guard lock(s.m);
    handler = s.handler;
  }
  if (handler) handler(control);
}

bool Stopped() {
  ServiceStatusHandle& s = TheService();
  std::lock_guard lock(s.m);
  return s.status.dwCurrentState == SERVICE_STOPPED;
}

// Waits for signals and control datagrams until the service has stopped or
// its main routine has returned.
void ControlLoop(int sigFd, int ctlFd, int wakeFd, const std::atomic<bool>& mainEnded) {
  while (!Stopped() && !mainEnded) {
    pollfd fds[] = {{wakeFd, POLLIN, 0}, {sigFd, POLLIN, 0}, {ctlFd, POLLIN, 0}};
    // The control socket is last in the array, so a count of 2 leaves it out when there is none.
    // An interrupted poll goes back to the loop condition.
    if (poll(fds, ctlFd >= 0 ? 3 : 2, -1) < 0) continue;
    if (fds[0].revents) {
      // Reading resets the counter; left set, it would make the next poll return at once.
      std::uint64_t n;
      (void)!read(wakeFd, &n, sizeof n);
    }
    if (fds[1].revents) {
      signalfd_siginfo info;
      // SIGTERM and SIGINT both reach the handler as a stop control.
      if (read(sigFd, &info, sizeof info) == sizeof info) Deliver(SERVICE_CONTROL_STOP);
    }
    if (ctlFd >= 0 && fds[2].revents) {
      DWORD control = 0;
      bool allowed = false;
      // A datagram counts only when it is exactly one DWORD, as SendServiceControl writes it, and
      // its sender was allowed. Others are dropped.
      if (plat::RecvWithSender(ctlFd, &control, sizeof control, MSG_DONTWAIT, &allowed) == sizeof control &&
          allowed)
        Deliver(control);
    }
  }
}

// Outlives the dispatcher when the main routine is still running at the end.
struct MainArgs {
  std::vector<std::string> values;
  // Points into the strings of values, so values must not change once this is filled.
  std::vector<char*> argv;
  std::atomic<bool> ended{false};
};

// The first argument is the service name, followed by the stored start arguments: "a" and "b" give
// an argc of 3. A foreground run skips the file, so arguments left from a managed start do not
// reach it.
MainArgs* ArgsFor(const std::string& name, ServiceHost host) {
  auto* a = new MainArgs;
  a->values.push_back(name);
  if (host != ServiceHost::Foreground)
    for (auto& v : plat::ReadServiceArgs(name)) a->values.push_back(v);
  // Taken after the last push, since a growing vector moves its strings and would leave these
  // pointers dangling.
  for (auto& v : a->values) a->argv.push_back(v.data());
  a->argv.push_back(nullptr);
  return a;
}

}  // namespace

BOOL StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY* table) {
  // Only the first table entry is used, as the process hosts a single service.
  if (!table || !table[0].lpServiceName || !table[0].lpServiceProc)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::string name = table[0].lpServiceName;
  ServiceHost host = HostFor(name);
  if (host == ServiceHost::None) return SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT), FALSE;
  ServiceStatusHandle& s = TheService();
  {
    std::lock_guard lock(s.m);
    // One dispatcher at a time; after it returns, another may start and finds the fields reset
    // below.
    if (s.active) return SetLastError(ERROR_SERVICE_ALREADY_RUNNING), FALSE;
    s.active = true;
    s.name = name;
    s.host = host;
    s.handler = nullptr;
    s.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0};
    s.wakeFd = eventfd(0, EFD_CLOEXEC);
  }
  // The stop signals go to the signal descriptor; the service thread
  // inherits the mask.
  sigset_t stopSignals, oldMask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked before the thread is created so that it inherits the mask, and so the signals wait for
  // the descriptor instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, &oldMask);
  int sigFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  int ctlFd = host == ServiceHost::Foreground ? -1 : ControlSocket(name);
  // Published before the thread starts, so this pending state cannot overwrite a report from the
  // main routine.
  Publish(s);

  MainArgs* args = ArgsFor(name, host);
  auto proc = table[0].lpServiceProc;
  // The thread gets its own copy, since a later dispatcher puts a new descriptor into the shared
  // field.
  int wakeFd = s.wakeFd;
  std::thread main([args, proc, wakeFd] {
    proc(DWORD(args->values.size()), args->argv.data());
    // Set before the wake. The other way round, the loop could wake, see false and go back to
    // sleep with nothing left to wake it.
    args->ended = true;
    Wake(wakeFd);
  });
  ControlLoop(sigFd, ctlFd, wakeFd, args->ended);
  // A main routine that reported stopped usually returns right after.
  plat::Deadline grace(kMainGraceMs);
  while (!args->ended && !grace.Passed()) plat::PollIn(wakeFd, grace.RemainingMs());

  {
    std::lock_guard lock(s.m);
    // A main routine that returned without reporting a stop gets it reported here; the other
    // status fields keep their last values.
    if (s.status.dwCurrentState != SERVICE_STOPPED) {
      s.status.dwCurrentState = SERVICE_STOPPED;
      Publish(s);
    }
    // From here on a main routine that is still running gets ERROR_INVALID_HANDLE for its reports
    // instead of publishing them.
    s.active = false;
    s.handler = nullptr;
  }
  if (args->ended) {
    // The thread may still be inside Wake after setting ended, so it is joined before its
    // arguments and the descriptor go away.
    main.join();
    delete args;
    close(wakeFd);
  } else {
    main.detach();   // reported stopped while its main routine still runs
    // The running thread still uses its arguments and will write to wakeFd, so neither is
    // released. The list keeps the arguments reachable.
    static auto* abandoned = new std::vector<MainArgs*>;
    abandoned->push_back(args);
  }
  if (ctlFd >= 0) {
    close(ctlFd);
    unlink(plat::ServiceFile(name, ".ctl").c_str());
  }
  close(sigFd);
  // Restored last. A stop signal still pending at this point is then handled the way it was before
  // the dispatcher ran.
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  return TRUE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const char* name, LPHANDLER_FUNCTION handler) {
  ServiceStatusHandle& s = TheService();
  std::lock_guard lock(s.m);
  // Fails outside a running dispatcher and for a name other than the one in its table.
  if (!name || !handler || !s.active || !plat::IEquals(name, s.name))
    return SetLastError(ERROR_SERVICE_NOT_IN_EXE), nullptr;
  s.handler = handler;
  return &s;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status) {
  ServiceStatusHandle& s = TheService();
  if (!status) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard lock(s.m);
  if (handle != &s || !s.active) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  s.status = *status;
  Publish(s);
  // The loop polls without a timeout, so without this wake it would not notice the stop.
  if (status->dwCurrentState == SERVICE_STOPPED) Wake(s.wakeFd);
  return TRUE;
}

namespace plat {

// Removes the switch in place by moving later arguments down: {svc, --foreground, -x} becomes
// {svc, -x} with a count of 2. It expects argv[0] to be present.
bool ServiceForegroundSwitch(int* argc, char** argv) {
  bool found = false;
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], "--foreground") == 0) {
      found = true;
    } else {
      argv[out++] = argv[i];
    }
  }
  argv[out] = nullptr;
  *argc = out;
  // Set here and not cleared again, so a later call without the switch leaves foreground mode on.
  if (found) gForeground = true;
  return found;
}

}  // namespace plat
