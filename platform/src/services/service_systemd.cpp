// Services as systemd units (Type=notify). The unit keeps the Windows-style
// binary path and group in comments so a changed configuration can be
// written back whole.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/path.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "service_files.h"
#include "service_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace plat {
namespace {

// Keeps each service as a systemd unit file and drives it through the systemctl program. UnitText
// writes the configuration and Read picks it back out of the same lines, so the two must change
// together. Start and Stop query the state first and then queue a job without waiting for it.
// Query combines systemd's view of the unit with the status file that the service's dispatcher
// writes. Root works on system units, other users on their own.
bool AsRoot() { return geteuid() == 0; }

// A unit directory of our own choosing is outside systemd's search path:
// nothing to reload, enable or disable there.
bool OwnUnitDir() {
  const char* set = std::getenv("QEL_SYSTEMD_UNIT_DIR");
  return set && *set;
}

// The override comes first, then the system directory for root. Other users get XDG_CONFIG_HOME
// or, when that is unset or empty, .config under their home.
std::string UnitDir() {
  if (OwnUnitDir()) return std::getenv("QEL_SYSTEMD_UNIT_DIR");
  if (AsRoot()) return "/etc/systemd/system";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string base = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
  return base + "/systemd/user";
}

std::string UnitPath(const std::string& name) { return JoinPath(UnitDir(), name + ".service"); }

// One argument as systemd's ExecStart reads it.
std::string Quote(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    // Quotes and backslashes get a backslash, while '%' and '$' are doubled because systemd would
    // expand them: 50% becomes "50%%" and $x becomes "$$x".
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    if (c == '$') out += '$';
    out += c;
  }
  return out + "\"";
}

// systemd expands '%' specifiers in most settings.
std::string EscapePercent(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// Undoes EscapePercent: "100%%" reads back as "100%". A single '%' is kept as it stands.
std::string UnescapePercent(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}

std::string UnitText(const ServiceConfig& c) {
  std::string deps;
  for (const auto& d : c.dependencies) deps += " " + d + ".service";
  std::string exec;
  // The Windows-style line is split into arguments and each is quoted anew for systemd: "my app"
  // -r becomes "my app" "-r".
  for (const auto& a : SplitCommandLine(c.binaryPath)) exec += (exec.empty() ? "" : " ") + Quote(a);
  // The first two lines are comments to systemd and there for Read, which needs the original
  // command line and the group. They are stored unescaped, so each must fit on one line.
  std::string text = "# BinaryPath=" + c.binaryPath + "\n# Group=" + c.group + "\n[Unit]\nDescription=" +
                     EscapePercent(c.displayName) + "\n";
  // The list starts with a space, which substr drops: {a, b} gives "a.service b.service". After
  // sets the order, and Requires pulls the other units in.
  if (!deps.empty()) text += "After=" + deps.substr(1) + "\nRequires=" + deps.substr(1) + "\n";
  // With Type=notify the unit counts as started once the dispatcher sends READY=1. The environment
  // hands the service its name and this process's directories, so both sides look for status and
  // control files in the same place.
  text += "\n[Service]\nType=notify\nNotifyAccess=main\nExecStart=" + exec + "\nEnvironment=" +
          Quote("QEL_SERVICE_NAME=" + c.name) + " " + Quote("QEL_RUNDIR=" + RuntimeDir()) + " " +
          Quote("QEL_WINDIR=" + WindowsDir()) + "\n\n[Install]\nWantedBy=" +
          (AsRoot() ? "multi-user.target" : "default.target") + "\n";
  return text;
}

// Runs systemctl (with --user when not root); its exit code, or -1 when it
// could not run. 'out' gets its standard output.
int Systemctl(std::vector<std::string> args, std::string* out = nullptr) {
  // Both inserts go to the front, so the program name is added last: {stop, a.service} becomes
  // systemctl --user stop a.service.
  if (!AsRoot()) args.insert(args.begin(), "--user");
  args.insert(args.begin(), "systemctl");
  HANDLE r, w;
  if (!CreatePipe(&r, &w, nullptr, 0)) return -1;
  SpawnOptions opt;
  opt.stdoutFd = HandleFd(w);
  HANDLE child = Spawn(args, opt);
  // Our copy of the write end has to go before reading, or the read loop would not see the end of
  // the output.
  CloseHandle(w);
  std::string text;
  char buf[512];
  DWORD got = 0;
  while (child && ReadFile(r, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(r);
  if (!child) return -1;
  // Stays in place if the exit code cannot be read, and then comes back as -1, the same as a
  // failed run.
  DWORD code = DWORD(-1);
  // Waited for after the output is drained; a child blocked on a full pipe would not end.
  WaitForSingleObject(child, INFINITE);
  GetExitCode(child, &code);
  CloseHandle(child);
  if (out) *out = text;
  return int(code);
}

class SystemdManager : public ServiceManager {
 public:
  bool Read(const std::string& name, ServiceConfig* c) override {
    std::string text;
    if (!ReadWholeFile(UnitPath(name), text)) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), false;
    *c = ServiceConfig{};
    c->name = name;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      auto value = [&](const char* key) { return line.substr(std::string(key).size()); };
      // Prefixes must match at the start of the line, exactly as UnitText writes them.
      if (line.rfind("# BinaryPath=", 0) == 0) c->binaryPath = value("# BinaryPath=");
      else if (line.rfind("# Group=", 0) == 0) c->group = value("# Group=");
      else if (line.rfind("Description=", 0) == 0) c->displayName = UnescapePercent(value("Description="));
      else if (line.rfind("After=", 0) == 0) {
        std::istringstream deps(value("After="));
        // Drops the 8 characters of ".service": "db.service" gives "db". Requires holds the same
        // list, so reading it as well would list each dependency twice.
        for (std::string d; deps >> d;) c->dependencies.push_back(d.substr(0, d.size() - 8));
      }
    }
    return true;
  }

  bool Write(const ServiceConfig& c, bool create) override {
    std::string path = UnitPath(c.name);
    if (create && access(path.c_str(), F_OK) == 0) return SetLastError(ERROR_SERVICE_EXISTS), false;
    std::error_code ec;
    // The error is ignored here because a missing directory makes the write below fail.
    std::filesystem::create_directories(UnitDir(), ec);
    if (!WriteFileAtomic(path, UnitText(c))) return SetLastErrorFromErrno(), false;
    // Makes the unit readable by everyone and writable by its owner.
    chmod(path.c_str(), 0644);
    if (OwnUnitDir()) return true;
    Systemctl({"daemon-reload"});   // without a running systemd the unit is read at boot
    // Enabling links the unit into its WantedBy target, which is what starts it automatically.
    if (create && c.startType == SERVICE_AUTO_START) Systemctl({"enable", c.name + ".service"});
    return true;
  }

  bool Remove(const std::string& name) override {
    std::string path = UnitPath(name);
    if (access(path.c_str(), F_OK) != 0) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), false;
    // Disabled while the unit file still exists; the reload comes after the unlink so that systemd
    // drops the unit.
    if (!OwnUnitDir()) Systemctl({"disable", name + ".service"});
    if (unlink(path.c_str()) != 0) return SetLastErrorFromErrno(), false;
    if (!OwnUnitDir()) Systemctl({"daemon-reload"});
    return true;
  }

  bool Start(const std::string& name) override {
    SERVICE_STATUS s;
    if (!Query(name, &s)) return false;
    // Pending and paused states count as running too: anything but stopped refuses a second start.
    if (s.dwCurrentState != SERVICE_STOPPED) return SetLastError(ERROR_SERVICE_ALREADY_RUNNING), false;
    // Returns once the job is queued, so the caller follows the start through Query.
    return Run({"start", "--no-block", name + ".service"});
  }

  bool Stop(const std::string& name) override {
    SERVICE_STATUS s;
    if (!Query(name, &s)) return false;
    if (s.dwCurrentState == SERVICE_STOPPED) return SetLastError(ERROR_SERVICE_NOT_ACTIVE), false;
    // Systemd stops the service with SIGTERM, which its dispatcher passes to the handler as a stop
    // control.
    return Run({"stop", "--no-block", name + ".service"});
  }

  bool Query(const std::string& name, SERVICE_STATUS* s) override {
    if (access(UnitPath(name).c_str(), F_OK) != 0) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), false;
    std::string state;
    if (Systemctl({"show", "-p", "ActiveState", "--value", name + ".service"}, &state) != 0)
      return SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT), false;
    SERVICE_STATUS last{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    ReadServiceStatus(name, &last);
    // The output ends with a line break, so prefixes are compared. "activating" does not begin
    // with "active", and states such as "inactive" and "failed" fall through to stopped.
    DWORD current = state.rfind("active", 0) == 0 || state.rfind("reloading", 0) == 0 ? SERVICE_RUNNING
                    : state.rfind("activating", 0) == 0                               ? SERVICE_START_PENDING
                    : state.rfind("deactivating", 0) == 0                             ? SERVICE_STOP_PENDING
                                                                                      : SERVICE_STOPPED;
    // The service's own report tells pause states apart from running.
    if (current != SERVICE_RUNNING || last.dwCurrentState == SERVICE_STOPPED) last.dwCurrentState = current;
    if (current == SERVICE_STOPPED) last.dwControlsAccepted = 0;
    *s = last;
    return true;
  }

 private:
  static bool Run(const std::vector<std::string>& args) {
    int rc = Systemctl(args);
    // A negative result means systemctl did not run or its exit code could not be read; a positive
    // one means that it ran and reported failure.
    if (rc < 0) return SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT), false;
    if (rc != 0) return SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT), false;
    return true;
  }
};

}  // namespace

// Created on first use and kept for the life of the process, so the reference stays valid.
ServiceManager& SystemdServiceManager() {
  static auto* m = new SystemdManager;
  return *m;
}

}  // namespace plat
