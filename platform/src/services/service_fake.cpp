// The fake service manager: a service is a file <name>.conf under
// <rundir>/services; starting spawns its command line with QEL_SERVICE_NAME
// set, and the status is what the service last reported while its process
// lives.
#include "platform/error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "service_files.h"
#include "service_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <sstream>

namespace plat {
namespace {

// Process handles of the services this process started.
struct Children {
  // Guards the map; Start and Running both take it.
  std::mutex m;
  // The map owns its handles. They are closed when Running finds the process ended or when a new
  // start takes the slot.
  std::map<std::string, HANDLE> byName;
};

Children& TheChildren() {
  static auto* c = new Children;
  return *c;
}

bool ProcessLives(int pid) {
  // Zero and negative values address process groups in kill, so they are ruled out first. Signal 0
  // only asks whether the process exists.
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  std::string stat;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat)) return false;
  // The command name in the stat line sits in parentheses and may contain some itself, so the last
  // one is the true end: in "42 (a) b) S 1" the state is S. A zombie still answers kill but counts
  // as ended.
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 3, ") Z") != 0;
}

// A missing file or text that is not a number gives 0, which ProcessLives takes as not running.
int ReadPid(const std::string& name) {
  std::string text;
  if (!ReadWholeFile(ServiceFile(name, ".pid"), text)) return 0;
  return std::atoi(text.c_str());
}

// Keeps its records in files, so another process sees the same services. The child handles are the
// exception: they serve the process that did the start, and others go by the pid file. The state a
// query returns is the service's last report, corrected by whether its process lives.
class FakeManager : public ServiceManager {
 public:
  bool Read(const std::string& name, ServiceConfig* c) override {
    std::string text, path = ServiceFile(name, ".conf");
    if (path.empty()) return SetLastError(ERROR_INVALID_NAME), false;
    if (!ReadWholeFile(path, text)) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), false;
    *c = ServiceConfig{};
    c->name = name;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // Splits at the first '=', so a value may contain more of them: "BinaryPath=app --x=1" gives
      // the value "app --x=1". Lines without one are skipped.
      std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      if (key == "DisplayName") c->displayName = value;
      else if (key == "BinaryPath") c->binaryPath = value;
      else if (key == "Group") c->group = value;
      else if (key == "Dependency") c->dependencies.push_back(value);
      else if (key == "StartType") c->startType = DWORD(std::stoul(value));
    }
    return true;
  }

  bool Write(const ServiceConfig& c, bool create) override {
    std::string path = ServiceFile(c.name, ".conf");
    if (path.empty()) return SetLastError(ERROR_INVALID_NAME), false;
    // Checked for a new service only; a change is meant to replace the file.
    if (create && access(path.c_str(), F_OK) == 0) return SetLastError(ERROR_SERVICE_EXISTS), false;
    std::string text = "DisplayName=" + c.displayName + "\nBinaryPath=" + c.binaryPath + "\nGroup=" + c.group +
                       "\nStartType=" + std::to_string(c.startType) + "\n";
    // One line for each dependency, which Read collects again in the same order.
    for (const auto& d : c.dependencies) text += "Dependency=" + d + "\n";
    if (!WriteFileAtomic(path, text)) return SetLastErrorFromErrno(), false;
    return true;
  }

  // The .conf file alone decides whether a service exists, so its status, pid and log files are
  // left as they are.
  bool Remove(const std::string& name) override {
    if (unlink(ServiceFile(name, ".conf").c_str()) != 0) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), false;
    return true;
  }

  bool Start(const std::string& name) override {
    ServiceConfig c;
    if (!Read(name, &c)) return false;
    if (Running(name)) return SetLastError(ERROR_SERVICE_ALREADY_RUNNING), false;
    // Written before the spawn: it hides the previous run's report, and written later it could
    // overwrite the new process's first one.
    WriteServiceStatus(name, SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0});
    int log = open(ServiceFile(name, ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    SpawnOptions opt;
    opt.stdoutFd = opt.stderrFd = log;
    // The dispatcher in the child looks for both of these to recognise that the fake manager hosts
    // it.
    opt.extraEnv = {"QEL_SERVICE_MANAGER=fake", "QEL_SERVICE_NAME=" + name};
    HANDLE child = SpawnCommandLine(c.binaryPath, opt);
    // Saved at once, because the calls that follow may change the last error.
    DWORD err = GetLastError();
    if (log >= 0) close(log);
    if (!child) {
      WriteServiceStatus(name, SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, err, 0, 0, 0});
      return SetLastError(err), false;
    }
    // Lets processes that did not start the service find out whether it lives.
    WriteFileAtomic(ServiceFile(name, ".pid"), std::to_string(ProcessId(child)) + "\n");
    Children& ch = TheChildren();
    std::lock_guard lock(ch.m);
    // A name not seen before gets a null slot here, so there is nothing to close.
    HANDLE& slot = ch.byName[name];
    if (slot) CloseHandle(slot);
    slot = child;
    return true;
  }

  bool Stop(const std::string& name) override {
    if (!Running(name)) return SetLastError(ERROR_SERVICE_NOT_ACTIVE), false;
    // Asks the service to stop and does not wait for it; the new state shows up in a later query.
    return SendServiceControl(name, SERVICE_CONTROL_STOP);
  }

  bool Query(const std::string& name, SERVICE_STATUS* s) override {
    ServiceConfig c;
    if (!Read(name, &c)) return false;
    // Stands when no status file can be read, as for a service that has not been started yet.
    SERVICE_STATUS last{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    ReadServiceStatus(name, &last);
    // A process that died without reporting leaves an old state in its file, so the state and
    // accepted controls are overridden. The reported exit codes are kept.
    if (!Running(name)) {
      last.dwCurrentState = SERVICE_STOPPED;
      last.dwControlsAccepted = 0;
    }
    *s = last;
    return true;
  }

 private:
  // Reaps a child of this process that has ended; else asks the system.
  static bool Running(const std::string& name) {
    Children& ch = TheChildren();
    std::lock_guard lock(ch.m);
    auto it = ch.byName.find(name);
    if (it != ch.byName.end()) {
      DWORD code = 0;
      if (GetExitCode(it->second, &code) && code == STILL_ACTIVE) return true;
      // Closing and erasing makes the next call fall through to the pid file.
      CloseHandle(it->second);
      ch.byName.erase(it);
      return false;
    }
    return ProcessLives(ReadPid(name));
  }
};

}  // namespace

ServiceManager& FakeServiceManager() {
  static auto* m = new FakeManager;
  return *m;
}

}  // namespace plat
