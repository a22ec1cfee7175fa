// Starting programs argv-style with posix_spawn; the process handle waits on
// a pidfd. A program name is tried as given, then without ".exe" and in lower
// case; a bare name is looked up beside the running program, then on PATH.
#include "kernel_object.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace {

// Through syscall(): the C library's declarations of these lack C linkage here.
int PidfdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
int PidfdKill(int pidfd, int sig) { return int(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

// Reaps the child behind 'pidfd' if it has ended; false while it runs.
bool Reap(int pidfd, siginfo_t* info) {
  *info = siginfo_t{};
  // An interrupted call counts as still running, to be asked again later. Any other failure
  // returns true with si_pid left at 0, which lets Sweep drop the descriptor and ExitCode report
  // the failure.
  if (waitid(P_PIDFD, id_t(pidfd), info, WEXITED | WNOHANG) < 0) return errno != EINTR;
  return info->si_pid != 0;
}

// Children whose handles were closed while they ran: reaped on later spawns
// and closes, so unwaited children do not pile up as zombies.
class Orphans {
 public:
  // Never destroyed, so a process handle closed during exit can still use it.
  static Orphans& Get() {
    static Orphans* o = new Orphans;
    return *o;
  }
  void Add(int pidfd) {
    std::lock_guard lock(m_);
    pidfds_.push_back(pidfd);
  }
  void Sweep() {
    std::lock_guard lock(m_);
    // The predicate runs once for each element, so a descriptor is closed once and leaves the list
    // in the same pass.
    std::erase_if(pidfds_, [](int fd) {
      siginfo_t info;
      if (!Reap(fd, &info)) return false;
      close(fd);
      return true;
    });
  }

 private:
  std::mutex m_;
  std::vector<int> pidfds_;
};

// Exit codes of processes ended by a signal follow the shell: 128 + signal.
class ProcessObject : public KernelObject {
 public:
  ProcessObject(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  ~ProcessObject() override {
    DWORD code;
    // A child still running passes its pidfd to Orphans, which closes it after reaping; otherwise
    // it is closed here. Terminate may have recorded STILL_ACTIVE itself as the exit code, so
    // reaped_ is needed to tell that case from a running child.
    if (ExitCode(&code) && code == STILL_ACTIVE && !reaped_) {
      Orphans::Get().Add(pidfd_);
    } else {
      close(pidfd_);
    }
    Orphans::Get().Sweep();
  }
  int PollFd() const override { return pidfd_; }
  // A pidfd turns readable when the process ends. Polling does not reap it, so the handle stays
  // signalled and the status remains for ExitCode to collect.
  DWORD TryAcquire() override {
    pollfd p{pidfd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  pid_t Pid() const { return pid_; }
  // Gives STILL_ACTIVE while the child runs. The first call after its end reaps it and keeps the
  // code, since the kernel hands out the status only once; later calls answer from exitCode_. On
  // false, errno still holds waitid's error, which GetExitCode turns into the last error.
  bool ExitCode(DWORD* code) {
    std::lock_guard lock(m_);
    if (!reaped_) {
      siginfo_t info;
      bool ended = Reap(pidfd_, &info);
      if (ended && info.si_pid == 0) return false;   // waited for elsewhere
      if (!ended) {
        *code = STILL_ACTIVE;
        return true;
      }
      reaped_ = true;
      // A code given to Terminate wins over the SIGKILL status. Without one, a child that exits
      // with 3 gives 3, and one killed by SIGKILL (9) gives 137.
      if (!terminated_) exitCode_ = info.si_code == CLD_EXITED ? DWORD(info.si_status) : DWORD(128 + info.si_status);
    }
    *code = exitCode_;
    return true;
  }
  bool Terminate(DWORD code) {
    std::lock_guard lock(m_);
    // A process that has ended but is not yet reaped is refused too, so its own exit code is not
    // replaced. TryAcquire takes no lock, so it can be called with m_ held.
    if (reaped_ || TryAcquire() == WAIT_OBJECT_0 || PidfdKill(pidfd_, SIGKILL) < 0) return false;
    terminated_ = true;
    exitCode_ = code;
    return true;
  }

 private:
  std::mutex m_;
  pid_t pid_;
  int pidfd_;
  bool reaped_ = false;
  bool terminated_ = false;
  DWORD exitCode_ = 0;
};

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "Tools\Foo.EXE" gives "Tools/Foo.EXE", "Tools/Foo" and "Tools/foo", in that order; the folder's
// case is kept. A name without ".exe" gives just itself with its slashes turned.
std::vector<std::string> NameCandidates(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  std::vector<std::string> names{name};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (lower.size() > 4 && lower.ends_with(".exe")) {
    names.push_back(name.substr(0, name.size() - 4));
    // Without a slash rfind gives npos, and adding 1 wraps to 0, the start of the name.
    std::size_t slash = lower.rfind('/') + 1;
    names.push_back(name.substr(0, slash) + lower.substr(slash, lower.size() - 4 - slash));
  }
  return names;
}

// Relative to our working directory, not the child's.
std::string Absolute(const std::string& path) {
  // The child changes to its working directory before the program is executed, so a relative path
  // would be resolved there. The path must not be empty, as front() is read.
  if (path.front() == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

std::string FindProgram(const std::string& name) {
  std::vector<std::string> names = NameCandidates(name);
  for (const auto& n : names)
    if (n.find('/') != std::string::npos && Executable(n)) return Absolute(n);
  // A name with a folder is not searched for on PATH.
  if (name.find_first_of("/\\") != std::string::npos) return {};
  std::string exe = plat::ExecutablePath();
  std::string dirs = exe.substr(0, exe.rfind('/'));
  if (const char* path = getenv("PATH")) {
    dirs += ':';
    dirs += path;
  }
  // Each spelling goes through all folders before the next is tried, so "Foo.exe" late on PATH is
  // taken before "Foo" beside the running program. An empty PATH entry means the current
  // directory, and the <= lets a trailing empty entry count.
  for (const auto& n : names) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = std::min(dirs.find(':', start), dirs.size());
      std::string dir = dirs.substr(start, end - start);
      std::string full = (dir.empty() ? std::string(".") : dir) + "/" + n;
      if (Executable(full)) return Absolute(full);
      start = end + 1;
    }
  }
  return {};
}

// The inherited environment with 'extra' entries replacing those of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    // The name is compared with its '=', so an extra "PATH=..." replaces PATH but leaves PATHEXT
    // alone.
    std::string name = entry.substr(0, entry.find('=') + 1);
    return std::any_of(extra.begin(), extra.end(), [&](const std::string& e) { return e.starts_with(name); });
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into 'strings', which must outlive them and stay unchanged; the closing null
// ends the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Returns 0 or an error number directly, not through errno. argv is taken by value because
// posix_spawn wants pointers to writable strings.
int SpawnProcess(const std::string& program, std::vector<std::string> argv, const plat::SpawnOptions& opt, pid_t* pid) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const int fds[] = {opt.stdinFd, opt.stdoutFd, opt.stderrFd};
  // A negative descriptor leaves the child with this process's own stream.
  for (int target = 0; target < 3; ++target)
    if (fds[target] >= 0) posix_spawn_file_actions_adddup2(&fa, fds[target], target);
  for (std::size_t i = 0; i < opt.passFds.size(); ++i)
    posix_spawn_file_actions_adddup2(&fa, opt.passFds[i], 3 + static_cast<int>(i));
  if (!opt.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, opt.workingDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals and the blocked mask survive an exec, so without this a child could start
  // with, say, SIGPIPE ignored. SIGXFSZ is not listed: once IgnoreFileSizeSignal has run, children
  // ignore it as well.
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without these flags the mask and the default set above would have no effect.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> env = Environment(opt.extraEnv);
  int rc = posix_spawn(pid, program.c_str(), &fa, &attr, Pointers(argv).data(), Pointers(env).data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc;
}

// Runs f on the process behind 'h'. When there is none it sets ERROR_INVALID_HANDLE and returns
// f's result type value-initialised: 0 for ProcessId, false for the others.
template <class F>
auto WithProcess(HANDLE h, F f) -> decltype(f(static_cast<ProcessObject*>(nullptr))) {
  plat::ObjectRef ref(h);
  auto* p = ref ? ref.As<ProcessObject>() : nullptr;
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  return f(p);
}

}  // namespace

namespace plat {

HANDLE Spawn(const std::vector<std::string>& argv, const SpawnOptions& opt) {
  if (argv.empty() || argv[0].empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Orphans::Get().Sweep();
  std::string program = FindProgram(argv[0]);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  pid_t pid;
  int rc = SpawnProcess(program, argv, opt, &pid);
  if (rc != 0) {
    SetLastError(ErrnoToWin(rc));
    return nullptr;
  }
  int pidfd = PidfdOpen(pid);
  if (pidfd < 0) {
    // Without a pidfd there can be no handle, so the child is killed and reaped here instead of
    // running on unowned. The error is saved first and set again last, as kill and waitpid may
    // change errno.
    DWORD err = SetLastErrorFromErrno();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    SetLastError(err);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(std::make_unique<ProcessObject>(pid, pidfd));
}

HANDLE SpawnCommandLine(std::string_view cmdline, const SpawnOptions& opt) {
  return Spawn(SplitCommandLine(cmdline), opt);
}

int ProcessId(HANDLE process) {
  return WithProcess(process, [](ProcessObject* p) { return int(p->Pid()); });
}

bool GetExitCode(HANDLE process, DWORD* code) {
  return WithProcess(process, [code](ProcessObject* p) {
    if (p->ExitCode(code)) return true;
    SetLastErrorFromErrno();
    return false;
  });
}

bool TerminateProcessHandle(HANDLE process, DWORD code) {
  return WithProcess(process, [code](ProcessObject* p) {
    if (p->Terminate(code)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  });
}

// With the signal ignored, a write past the file size limit fails with EFBIG instead of ending the
// process.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace plat
