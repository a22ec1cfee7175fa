// The SC calls: handles on the manager and on services, over the manager
// chosen by QEL_SERVICE_MANAGER.
#include "platform/error.h"
#include "platform/path.h"
#include "platform/service.h"
#include "service_files.h"
#include "service_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

// Turns the SC calls into operations on the service manager in use. A caller opens the manager,
// opens or creates a service through it, works on the service handle and closes both. Handles are
// heap objects kept in a shared live set, and a call checks its handle against that set, and for
// the right kind, before reading it. Changes to a configuration are read, altered and written
// back, and controls are checked against a fresh status query before they are sent. The database
// lock stands apart from the handles and holds off other callers of LockServiceDatabase.
struct ScHandle {
  bool manager;
  std::string name;   // the service's, empty for the manager
};

namespace plat {

// The variable is read on every call, so a change takes effect with the next operation. Unset, or
// set to anything but exactly "fake", it means systemd.
ServiceManager& TheServiceManager() {
  const char* which = std::getenv("QEL_SERVICE_MANAGER");
  return which && std::strcmp(which, "fake") == 0 ? FakeServiceManager() : SystemdServiceManager();
}

}  // namespace plat

namespace {

struct Handles {
  // Guards the set. The handles' own fields do not change after creation.
  std::mutex m;
  std::set<ScHandle*> live;
};

// Allocated once and not destroyed, so handles can still be closed while static objects are torn
// down at exit.
Handles& TheHandles() {
  static auto* h = new Handles;
  return *h;
}

// The new handle belongs to the live set until CloseServiceHandle removes and deletes it.
SC_HANDLE NewHandle(bool manager, std::string name) {
  auto* h = new ScHandle{manager, std::move(name)};
  Handles& all = TheHandles();
  std::lock_guard lock(all.m);
  all.live.insert(h);
  return h;
}

// The handle's kind checked; false with ERROR_INVALID_HANDLE.
bool Valid(SC_HANDLE h, bool manager) {
  Handles& all = TheHandles();
  std::lock_guard lock(all.m);
  // Membership is tested first: a null, closed or made-up pointer is not in the set and so is not
  // dereferenced to read its kind.
  if (!all.live.count(h) || h->manager != manager) return SetLastError(ERROR_INVALID_HANDLE), false;
  return true;
}

// Configuration lands in line-oriented files: a line break would split it.
bool OneLine(const char* text) { return !text || !std::strpbrk(text, "\r\n"); }

// The input is a run of null-terminated names ended by an empty one: "a\0b\0\0" gives {a, b}. Null
// and an empty first name both give an empty list.
std::vector<std::string> DependencyList(const char* deps) {
  std::vector<std::string> out;
  for (const char* p = deps; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

}  // namespace

SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD access) {
  (void)database, (void)access;
  // Null and "" both mean this machine; naming any other is refused.
  if (machine && *machine) return SetLastError(ERROR_INVALID_NAME), nullptr;
  return NewHandle(true, {});
}

SC_HANDLE OpenService(SC_HANDLE manager, const char* name, DWORD access) {
  (void)access;
  if (!Valid(manager, true)) return nullptr;
  plat::ServiceConfig c;
  // Read serves as the existence check here. What it loads is dropped, and on failure its last
  // error reaches the caller.
  if (!name || !plat::TheServiceManager().Read(name, &c)) return nullptr;
  return NewHandle(false, name);
}

SC_HANDLE CreateService(SC_HANDLE manager, const char* name, const char* displayName, DWORD access,
                        DWORD serviceType, DWORD startType, DWORD errorControl,
                        const char* binaryPath, const char* loadOrderGroup, DWORD* tagId,
                        const char* dependencies, const char* account, const char* password) {
  (void)access, (void)serviceType, (void)errorControl, (void)account, (void)password;
  if (!Valid(manager, true)) return nullptr;
  // OneLine accepts null, so the display name and group stay optional while the binary path must
  // be present and not empty.
  if (!name || !*name || !binaryPath || !*binaryPath || !OneLine(displayName) || !OneLine(binaryPath) ||
      !OneLine(loadOrderGroup))
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // The name becomes part of file names, and ServiceFile returns an empty path for one that cannot
  // be used that way.
  if (plat::ServiceFile(name, "").empty()) return SetLastError(ERROR_INVALID_NAME), nullptr;
  plat::ServiceConfig c;
  c.name = name;
  c.displayName = displayName && *displayName ? displayName : name;
  c.binaryPath = binaryPath;
  c.group = loadOrderGroup ? loadOrderGroup : "";
  c.dependencies = DependencyList(dependencies);
  c.startType = startType;
  // No load order tags are handed out, so the caller gets 0.
  if (tagId) *tagId = 0;
  // With create set to true, an existing service of this name makes the write fail instead of
  // being replaced.
  if (!plat::TheServiceManager().Write(c, true)) return nullptr;
  return NewHandle(false, name);
}

BOOL ChangeServiceConfig(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                         const char* binaryPath, const char* loadOrderGroup, DWORD* tagId,
                         const char* dependencies, const char* account, const char* password,
                         const char* displayName) {
  (void)serviceType, (void)errorControl, (void)account, (void)password;
  if (!Valid(service, false)) return FALSE;
  if (!OneLine(binaryPath) || !OneLine(loadOrderGroup) || !OneLine(displayName))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  plat::ServiceManager& m = plat::TheServiceManager();
  plat::ServiceConfig c;
  // Starting from the stored configuration lets a null argument mean "keep". An empty string is a
  // value: dependencies "" clears the list, null leaves it as it was.
  if (!m.Read(service->name, &c)) return FALSE;
  // A number has no null, so SERVICE_NO_CHANGE plays that part for the start type.
  if (startType != SERVICE_NO_CHANGE) c.startType = startType;
  if (binaryPath) c.binaryPath = binaryPath;
  if (loadOrderGroup) c.group = loadOrderGroup;
  if (dependencies) c.dependencies = DependencyList(dependencies);
  if (displayName) c.displayName = displayName;
  if (tagId) *tagId = 0;
  return m.Write(c, false);
}

BOOL DeleteService(SC_HANDLE service) {
  // The handle stays live after the service is removed and still has to be closed.
  return Valid(service, false) && plat::TheServiceManager().Remove(service->name);
}

BOOL StartService(SC_HANDLE service, DWORD argc, const char** argv) {
  if (!Valid(service, false)) return FALSE;
  std::vector<std::string> args;
  // A null entry becomes an empty string so that later arguments keep their positions. A null argv
  // gives no arguments whatever argc says.
  for (DWORD i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  // Written before the start because the new process reads this file in its dispatcher. An empty
  // list is written too, which replaces the arguments of an earlier start.
  if (!plat::WriteServiceArgs(service->name, args)) return plat::SetLastErrorFromErrno(), FALSE;
  return plat::TheServiceManager().Start(service->name);
}

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
  // When the handle and the status pointer are both bad, the missing pointer decides the error.
  if (!Valid(service, false) || !status) return status ? FALSE : (SetLastError(ERROR_INVALID_PARAMETER), FALSE);
  plat::ServiceManager& m = plat::TheServiceManager();
  // The query fills the caller's status, so the current state is there even when the control is
  // refused below.
  if (!m.Query(service->name, status)) return FALSE;
  if (status->dwCurrentState == SERVICE_STOPPED) return SetLastError(ERROR_SERVICE_NOT_ACTIVE), FALSE;
  bool ok;
  if (control == SERVICE_CONTROL_STOP) {
    if (!(status->dwControlsAccepted & SERVICE_ACCEPT_STOP))
      return SetLastError(ERROR_INVALID_SERVICE_CONTROL), FALSE;
    ok = m.Stop(service->name);
  } else if (control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE) {
    if (!(status->dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE))
      return SetLastError(ERROR_INVALID_SERVICE_CONTROL), FALSE;
    // The managers have no pause operation, so pause and continue go straight to the service's
    // control socket.
    ok = plat::SendServiceControl(service->name, control);
  } else if (control == SERVICE_CONTROL_INTERROGATE || (control >= 128 && control <= 255)) {
    // Interrogate and the user-defined codes 128 to 255 need no bit in the accepted controls.
    ok = plat::SendServiceControl(service->name, control);
  } else {
    return SetLastError(ERROR_INVALID_SERVICE_CONTROL), FALSE;
  }
  // The control was sent without waiting for its effect, so this status can still show the state
  // from before it.
  return ok && m.Query(service->name, status);
}

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
  if (!status) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return Valid(service, false) && plat::TheServiceManager().Query(service->name, status);
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  Handles& all = TheHandles();
  std::lock_guard lock(all.m);
  // Erasing under the lock lets one caller win: a second close of the same handle finds nothing
  // and fails instead of deleting twice.
  if (!all.live.erase(handle)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  delete handle;
  return TRUE;
}

SC_LOCK LockServiceDatabase(SC_HANDLE manager) {
  if (!Valid(manager, true)) return nullptr;
  std::string path = plat::JoinPath(plat::ServiceDir(), ".database.lock");
  // O_CLOEXEC keeps the descriptor out of spawned programs, which would otherwise hold the lock
  // open after it is released here.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return plat::SetLastErrorFromErrno(), nullptr;
  // The lock belongs to this open file, so a second attempt fails even inside the same process.
  // LOCK_NB makes it fail at once instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return SetLastError(ERROR_SERVICE_DATABASE_LOCKED), nullptr;
  }
  // One is added so that descriptor 0 does not look like a null lock: descriptor 5 travels as 6
  // and is turned back into 5 on unlock.
  return reinterpret_cast<SC_LOCK>(std::intptr_t(fd) + 1);
}

BOOL UnlockServiceDatabase(SC_LOCK lock) {
  int fd = int(reinterpret_cast<std::intptr_t>(lock)) - 1;
  // Closing the descriptor is what releases the lock; the lock file itself stays in place.
  if (!lock || close(fd) != 0) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  return TRUE;
}
