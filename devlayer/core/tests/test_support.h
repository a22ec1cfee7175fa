// Shared by the layer's tests: private directories, the bound test client,
// and child programs.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client_probe.h"
#include "platform/dynlib.h"
#include "testing/waits.h"

extern char** environ;

namespace velimtest {

inline std::string EnvOr(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v ? v : def;
}

// What an independent reader of the conference table in 'windir' sees for
// the party (section: its TECHTYPE name, key: its index); "" when absent.
inline std::string ConfTableEntry(const std::string& windir, const char* section, int key) {
  std::string cmd = "crudini --get '" + windir + "/ConfTable.ini' " + section + " " + std::to_string(key) +
                    " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char line[64] = {};
  std::string out = std::fgets(line, sizeof line, p) ? line : "";
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A fresh directory under /tmp; left behind for inspection of failures.
inline std::string MakeTempDir(const char* tag) {
  std::string pattern = "/tmp/velim-" + std::string(tag) + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Private Windows and runtime directories and the test libraries on the
// library path; returns the Windows directory.
inline std::string UsePrivateDirs(const char* tag) {
  std::string dir = MakeTempDir(tag);
  setenv("QEL_WINDIR", dir.c_str(), 1);
  setenv("QEL_RUNDIR", (dir + "/run").c_str(), 1);
  std::string libs = EnvOr("QEL_TEST_LIBS", "") + ":" + EnvOr("QEL_LIBPATH", "");
  setenv("QEL_LIBPATH", libs.c_str(), 1);
  return dir;
}

// Binds the test client "velimclient_full" through [VelimClients]; call once
// per process before the first report. Returns its probe.
inline ClientProbe* InstallTestClient() {
  static ClientProbe* probe = [] {
    std::string dir = UsePrivateDirs("client");
    WriteFile(dir + "/Velim.INI", "[VelimClients]\nvelimclient_full.dll\n");
    HMODULE client = LoadLibrary("velimclient_full.dll");
    auto fn =
        client ? reinterpret_cast<VELIMCLIENTPROBE_FN>(GetProcAddress(client, "VelimClientProbe"))
               : nullptr;
    return fn ? fn() : nullptr;
  }();
  return probe;
}

struct ChildResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A started program, killed and reaped with the object unless it was
// waited for: a failed ASSERT leaves nothing running.
struct Child {
  qeltest::Child process;
  std::string outPath;
  std::string errPath;
};

// Starts a program with extra environment entries.
inline Child StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& extraEnv = {}) {
  Child child;
  std::string dir = MakeTempDir("child");
  child.outPath = dir + "/out";
  child.errPath = dir + "/err";
  std::vector<std::string> argvStore{program};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Extra entries first: the first of two equal names wins.
  std::vector<std::string> envStore(extraEnv);
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    child.process = qeltest::Child(pid);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Whether the child has ended (without reaping it).
inline bool HasEnded(const Child& child) {
  siginfo_t info{};
  return waitid(P_PID, child.process.pid(), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child.process.pid();
}

// The child's exit code and output once it has ended; a child that does not
// end within 'bound' fails the test and is killed (exit code -1).
inline ChildResult WaitHelper(Child& child, std::chrono::milliseconds bound = std::chrono::minutes(2)) {
  ChildResult result;
  if (!child.process.started()) return result;
  if (const std::optional<int> status = child.process.Wait("the end of " + child.outPath + "'s program", bound))
    result.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  result.out = ReadFile(child.outPath);
  result.err = ReadFile(child.errPath);
  return result;
}
inline ChildResult WaitHelper(Child&& child) { return WaitHelper(child); }

// The path of a helper program of $QEL_TEST_HELPERS.
inline std::string HelperPath(const std::string& name) {
  return EnvOr("QEL_TEST_HELPERS", ".") + "/velim_helper_" + name;
}

inline Child StartHelper(const std::string& name, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {}) {
  return StartProgram(HelperPath(name), args, extraEnv);
}

inline ChildResult RunHelper(const std::string& name, const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnv = {}) {
  return WaitHelper(StartHelper(name, args, extraEnv));
}

}  // namespace velimtest
