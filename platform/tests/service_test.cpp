// Service programs in the foreground, under systemd's notify protocol and
// under the fake manager: install, start, status, controls, stop, remove.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/service.h"
#include "platform/sync.h"
#include "temp_windir.h"
#include "testing/spawned.h"
#include "testing/waits.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Helper() { return std::string(std::getenv("QEL_TEST_HELPERS")) + "/plat_helper_service"; }

// Runs the helper service program and watches it through one pipe. Run starts it, ReadUntil
// collects its output up to an expected text, ExitCode waits for its end, and TearDownPipe closes
// the reading end. Derived fixtures add a service manager on top.
class ServiceTest : public TempWindirTest {
 protected:
  void SetUp() override {
    TempWindirTest::SetUp();
    // Started programs could otherwise pick up a manager or a notify socket from the environment
    // the tests run in, and these settings decide how the service is hosted.
    unsetenv("QEL_SERVICE_MANAGER");
    unsetenv("NOTIFY_SOCKET");
  }
  void TearDown() override {
    unsetenv("QEL_SERVICE_MANAGER");
    TempWindirTest::TearDown();
  }

  // Starts the helper with its output in a pipe; it is ended with the test.
  HANDLE Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    HANDLE w;
    EXPECT_TRUE(CreatePipe(&out_, &w, nullptr, 0));
    plat::SpawnOptions opt;
    // Both streams share the pipe, so error text appears in the order written, among the normal
    // output.
    opt.stdoutFd = opt.stderrFd = plat::HandleFd(w);
    opt.extraEnv = env;
    std::vector<std::string> argv = {Helper()};
    argv.insert(argv.end(), args.begin(), args.end());
    child_ = qeltest::Spawned(plat::Spawn(argv, opt));
    // The parent's write end has to be closed after the start, or ReadFile would not see the end
    // of the output when the helper exits.
    CloseHandle(w);
    return child_.get();
  }
  // Output read until 'want' has appeared or the child's output ends; a
  // helper that neither writes it nor ends is ended.
  std::string ReadUntil(const std::string& want) {
    return qeltest::Bounded(
        [&] {
          char buf[256];
          DWORD got = 0;
          // The text gathered so far is searched before reading, so a string that arrived together
          // with an earlier one is found without blocking. A failed read, as at the end of the
          // output, also ends the loop.
          while (text_.find(want) == std::string::npos && ReadFile(out_, buf, sizeof buf, &got, nullptr))
            text_.append(buf, got);
          return text_;
        },
        "the helper's output \"" + want + "\"", [&] { child_.End(); });
  }
  DWORD ExitCode() { return child_.ExitCode("the helper's end"); }
  void TearDownPipe() {
    if (out_) CloseHandle(out_);
    out_ = nullptr;
  }

  HANDLE out_ = nullptr;
  // Grows across ReadUntil calls and is never cleared, so each result holds the whole output since
  // the start.
  std::string text_;
  qeltest::Spawned child_;
};

TEST_F(ServiceTest, RunsInTheForegroundUntilInterrupted) {
  HANDLE child = Run({"--foreground", "QelFgSvc"});
  ASSERT_NE(child, nullptr);
  EXPECT_NE(ReadUntil("running\n").find("main QelFgSvc\nrunning\n"), std::string::npos) << text_;
  // The signal waits for the "running" line, so it reaches a service that has started and must
  // stop in order, not a program still setting up.
  kill(plat::ProcessId(child), SIGINT);
  EXPECT_NE(ReadUntil("stopped\n").find("stop\nstopped\n"), std::string::npos) << text_;
  EXPECT_EQ(ExitCode(), 0u);
  TearDownPipe();
}

// With neither the foreground switch, a manager nor a notify socket, the helper has to report the
// dispatcher's error and exit with code 3.
TEST_F(ServiceTest, RefusesToRunWithoutAHost) {
  HANDLE child = Run({"QelNoHost"});
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(ReadUntil("\n"), "dispatcher error 1063\n");
  EXPECT_EQ(ExitCode(), 3u);
  TearDownPipe();
}

// Plays systemd's part of the notify protocol: the test owns the socket, and the service sends its
// state changes there as datagrams.
TEST_F(ServiceTest, TellsSystemdWhenReadyAndWhenStopping) {
  std::string path = root_ + "/notify";
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  // The socket is bound before the helper starts, so its first message has somewhere to go.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  HANDLE child = Run({"QelUnitSvc"}, {"NOTIFY_SOCKET=" + path});
  ASSERT_NE(child, nullptr);
  auto next = [&] {
    pollfd p{fd, POLLIN, 0};
    char buf[256];
    if (poll(&p, 1, 10000) != 1) return std::string("<none>");
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    return std::string(buf, n > 0 ? std::size_t(n) : 0);
  };
  EXPECT_EQ(next(), "READY=1\nSTATUS=Running");
  kill(plat::ProcessId(child), SIGTERM);
  // Stopping must be announced before the final status, and the messages are compared in the order
  // they arrive.
  EXPECT_EQ(next(), "STOPPING=1\nSTATUS=Stopping");
  EXPECT_EQ(next(), "STATUS=Stopped");
  EXPECT_EQ(ExitCode(), 0u);
  close(fd);
  TearDownPipe();
}

// Adds a connection to the fake service manager, chosen through the environment, and helpers that
// wait for its services to change state.
class FakeManagerTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // Must be set before OpenSCManager, which would otherwise not be told to use the fake manager.
    setenv("QEL_SERVICE_MANAGER", "fake", 1);
    scm_ = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(scm_, nullptr);
  }
  void TearDown() override {
    CloseServiceHandle(scm_);
    ServiceTest::TearDown();
  }
  // Polls every 10 ms, for up to 1000 sleeps with the default limit, and returns the last state
  // seen. A caller's failed comparison thus shows where the service got stuck.
  DWORD StateWithin(SC_HANDLE svc, DWORD want, DWORD ms = 10000) {
    SERVICE_STATUS s{};
    for (DWORD waited = 0; QueryServiceStatus(svc, &s) && s.dwCurrentState != want && waited < ms; waited += 10)
      Sleep(10);
    return s.dwCurrentState;
  }
  // The dispatcher is done once its control socket is gone.
  void WaitDispatcherGone(const char* name) {
    std::string ctl = root_ + "/run/services/" + name + ".ctl";
    // Allows 1000 checks 10 ms apart, about 10 seconds; the check after the loop turns running out
    // of time into a failure.
    for (int i = 0; i < 1000 && access(ctl.c_str(), F_OK) == 0; ++i) Sleep(10);
    EXPECT_NE(access(ctl.c_str(), F_OK), 0);
  }
  std::string Log(const char* name) { return ReadBytes(root_ + "/run/services/" + name + ".log"); }

  SC_HANDLE scm_ = nullptr;
};

// Takes one service through its whole life, and at each stage also tries a call that the current
// state must refuse.
TEST_F(FakeManagerTest, InstallStartStatusStopRemove) {
  const char* name = "QelFakeSvc";
  EXPECT_EQ(OpenService(scm_, name, SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

  // The program path is quoted so that a space in it does not split it; the service name follows
  // as the helper's argument.
  std::string binary = "\"" + Helper() + "\" " + name;
  SC_HANDLE svc = CreateService(scm_, name, "QEL test service", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(svc, nullptr) << GetLastError();
  EXPECT_EQ(CreateService(scm_, name, "again", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                          SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(svc, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // A stopped service has no process to receive a control, so even a stop is an error.
  EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

  // Start arguments reach the service's main after its name, as the first line of the log below
  // shows.
  const char* args[] = {"alpha", "beta"};
  ASSERT_TRUE(StartService(svc, 2, args)) << GetLastError();
  EXPECT_EQ(StateWithin(svc, SERVICE_RUNNING), SERVICE_RUNNING) << Log(name);
  EXPECT_FALSE(StartService(svc, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  ASSERT_TRUE(QueryServiceStatus(svc, &status));
  EXPECT_EQ(status.dwControlsAccepted, SERVICE_ACCEPT_STOP);

  // Control 128 is delivered although the service accepts just stop; pause, by contrast, needs to
  // be accepted first.
  EXPECT_TRUE(ControlService(svc, 128, &status));
  EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_PAUSE, &status));   // not accepted
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
  EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(StateWithin(svc, SERVICE_STOPPED), SERVICE_STOPPED);
  // The stopped state can be visible before the process has finished, so the log is read after the
  // control socket has gone.
  WaitDispatcherGone(name);
  EXPECT_EQ(Log(name), "main QelFakeSvc alpha beta\nrunning\ncontrol 128\nstop\nstopped\n");

  ASSERT_TRUE(DeleteService(svc));
  // The service is looked up again after its last handle here is closed, and must then be unknown.
  EXPECT_TRUE(CloseServiceHandle(svc));
  EXPECT_EQ(OpenService(scm_, name, SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

// Creates a service with a program that does not exist, repairs its configuration through the same
// handle, and then runs it.
TEST_F(FakeManagerTest, ConfigurationChangesAndDatabaseLock) {
  const char* name = "QelConfSvc";
  SC_LOCK lock = LockServiceDatabase(scm_);
  ASSERT_NE(lock, nullptr);
  // The lock is exclusive even against the manager handle that already holds it.
  EXPECT_EQ(LockServiceDatabase(scm_), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DATABASE_LOCKED);
  SC_HANDLE svc = CreateService(scm_, name, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "/nowhere/prog", nullptr, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(svc, nullptr);
  EXPECT_FALSE(StartService(svc, 0, nullptr));   // a missing program fails the start
  std::string binary = "\"" + Helper() + "\" " + name;
  // SERVICE_NO_CHANGE keeps the numeric settings and a null pointer keeps a text setting. The
  // dependency list ends with an empty string, supplied by the literal's own NUL.
  ASSERT_TRUE(ChangeServiceConfig(svc, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, binary.c_str(),
                                  "Group", nullptr, "Dep1\0Dep2\0", nullptr, nullptr, nullptr));
  EXPECT_TRUE(UnlockServiceDatabase(lock));
  // The handle opened before the change now starts the new program.
  ASSERT_TRUE(StartService(svc, 0, nullptr)) << GetLastError();
  EXPECT_EQ(StateWithin(svc, SERVICE_RUNNING), SERVICE_RUNNING) << Log(name);
  SERVICE_STATUS status{};
  EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(StateWithin(svc, SERVICE_STOPPED), SERVICE_STOPPED);
  WaitDispatcherGone(name);
  EXPECT_TRUE(DeleteService(svc));
  CloseServiceHandle(svc);
}

}  // namespace

namespace {

// Points the manager at a directory of the test's own, so unit files can be inspected there and
// none go to the system's directory. No fake manager is chosen.
class SystemdUnitTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    units_ = root_ + "/units";
    setenv("QEL_SYSTEMD_UNIT_DIR", units_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QEL_SYSTEMD_UNIT_DIR");
    ServiceTest::TearDown();
  }
  std::string units_;
};

// Checks the unit file's text after install, after a configuration change and after removal.
TEST_F(SystemdUnitTest, InstallWritesANotifyUnitAndRemoveDeletesIt) {
  SC_HANDLE scm = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(scm, nullptr);
  SC_HANDLE svc = CreateService(scm, "QelUnitSvc", "QEL 100% test", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                R"("/opt/qel dir/bin/svc" /runservice "a\"b" $HOME)", nullptr, nullptr,
                                "Dep1\0", nullptr, nullptr);
  ASSERT_NE(svc, nullptr) << GetLastError();
  const std::string unit = ReadBytes(units_ + "/QelUnitSvc.service");
  // systemd expands % and $ in unit files, so a literal one is doubled: "100%" becomes "100%%" and
  // $HOME becomes $$HOME. Each argument is quoted separately, and an escaped quote stays escaped.
  // The directories are recorded because a service started by systemd does not inherit this
  // process's environment.
  for (const std::string& line : std::vector<std::string>{
           "Description=QEL 100%% test\n", "After=Dep1.service\n", "Type=notify\n",
        R"(ExecStart="/opt/qel dir/bin/svc" "/runservice" "a\"b" "$$HOME")" "\n",
        "Environment=\"QEL_SERVICE_NAME=QelUnitSvc\" \"QEL_RUNDIR=" + root_ + "/run\" \"QEL_WINDIR=" + windir_ +
            "\"\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line << "\n" << unit;
  // The existing name is refused even though the other settings differ from the first install.
  EXPECT_EQ(CreateService(scm, "QelUnitSvc", nullptr, 0, 0, 0, 0, "x", nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  EXPECT_EQ(CreateService(scm, "QelSplit", nullptr, 0, 0, 0, 0, "/bin/x\nExecStartPre=/bin/evil", nullptr, nullptr,
                          nullptr, nullptr, nullptr),
            nullptr);   // a line break could add settings to the unit
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A changed binary path keeps the display name and the dependencies.
  ASSERT_TRUE(ChangeServiceConfig(svc, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, "/bin/other",
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // The file is read again because the change rewrites it; the fields passed as null must still be
  // there.
  const std::string changed = ReadBytes(units_ + "/QelUnitSvc.service");
  EXPECT_NE(changed.find("ExecStart=\"/bin/other\"\n"), std::string::npos) << changed;
  EXPECT_NE(changed.find("Description=QEL 100%% test\n"), std::string::npos) << changed;
  EXPECT_NE(changed.find("After=Dep1.service\n"), std::string::npos) << changed;

  ASSERT_TRUE(DeleteService(svc));
  // The unit file goes with DeleteService itself, while the handle is still open.
  EXPECT_FALSE(std::filesystem::exists(units_ + "/QelUnitSvc.service"));
  CloseServiceHandle(svc);
  EXPECT_EQ(OpenService(scm, "QelUnitSvc", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  CloseServiceHandle(scm);
}

}  // namespace
