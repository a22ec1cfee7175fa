// boardstatus against the fake service manager: every state and its exit
// code, the waits, a missing service, the usage.
#include <gtest/gtest.h>

#include <functional>

#include "testing/tool_run.h"
#include "platform/error.h"
#include "platform/service.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ToolRun;

// Runs the tool against a fake service manager that the test process shares with it. SetUp opens
// the manager, StartService installs and starts a helper service that walks through given states,
// Run starts the tool, and TearDown stops and deletes the service.
class BoardStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The names of parameterised tests contain a slash, which would turn the directory name into a
    // nested path.
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = qeltest::FreshDir("boardstatus-" + name);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    // Both variables must be set before OpenSCManager, since this process uses the manager too.
    // Run hands the tool the same values, so both sides meet the same services.
    setenv("QEL_RUNDIR", (dir_ / "run").c_str(), 1);
    setenv("QEL_SERVICE_MANAGER", "fake", 1);
    scm_ = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(scm_, nullptr);
  }
  void TearDown() override {
    // svc_ is null in tests that never created a service. Otherwise the order matters: the service
    // has to report stopped before it is deleted and its run directory removed.
    if (svc_) {
      SERVICE_STATUS status{};
      // The result is ignored because a test may have stopped the service already; the wait below
      // is then satisfied at once.
      ControlService(svc_, SERVICE_CONTROL_STOP, &status);
      EXPECT_TRUE(WaitStatus([](const SERVICE_STATUS& s) { return s.dwCurrentState == SERVICE_STOPPED; }));
      DeleteService(svc_);
      CloseServiceHandle(svc_);
    }
    CloseServiceHandle(scm_);
    // The error code overload keeps a failed clean-up from throwing.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // The board service, started with its steps ("4", "2@1500").
  void StartService(std::vector<const char*> steps) {
    // The quotes keep a path with spaces together as one program name. QEL_TEST_HELPERS must be
    // set in the environment.
    const std::string binary = "\"" + std::string(std::getenv("QEL_TEST_HELPERS")) + "/boardstatus_helper_service\"";
    svc_ = CreateService(scm_, "Dialogic", "Boards", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                         SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    ASSERT_NE(svc_, nullptr) << GetLastError();
    // The service of the test before has reported stopped, but its process
    // may take a moment to end; until it has, the manager refuses the start.
    bool started = false;
    // Tries for about a minute, 6000 times 10 ms. Only "already running" is worth another try; any
    // other error ends the loop and is shown by the assertion.
    for (int i = 0; i < 6000 && !started; ++i) {
      // The leading colons are needed because the fixture's own StartService hides the service
      // call of that name.
      started = ::StartService(svc_, static_cast<DWORD>(steps.size()), steps.data());
      if (!started && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) break;
      if (!started) Sleep(10);
    }
    ASSERT_TRUE(started) << GetLastError();
    // The manager itself writes "start pending" before the process runs; a
    // state with controls accepted is the service's own, and only from then
    // on does it hear the stop.
    const DWORD first = static_cast<DWORD>(std::atoi(steps.front()));
    ASSERT_TRUE(WaitStatus([&](const SERVICE_STATUS& s) { return s.dwCurrentState == first && s.dwControlsAccepted; }));
  }
  // Until the service's status satisfies 'done'; a loaded host may take
  // seconds to start or end its process.
  bool WaitStatus(const std::function<bool(const SERVICE_STATUS&)>& done) {
    // Gives up after about a minute. A failed query is not an error here but simply tried again.
    SERVICE_STATUS status{};
    for (int i = 0; i < 6000; ++i) {
      if (QueryServiceStatus(svc_, &status) && done(status)) return true;
      Sleep(10);
    }
    return false;
  }
  // The default limit is far above what the tests need; a test that expects the tool to hang
  // passes a short one.
  ToolRun Run(const std::vector<std::string>& args, DWORD timeoutMs = 60000) {
    return RunTool("boardstatus", args, dir_,
                   {.env = {"QEL_RUNDIR=" + (dir_ / "run").string(), "QEL_SERVICE_MANAGER=fake"}, .timeoutMs = timeoutMs});
  }

  fs::path dir_;
  SC_HANDLE scm_ = nullptr;
  SC_HANDLE svc_ = nullptr;
};

// One row for each state: 'state' is the step text given to the helper service, 'line' and 'code'
// are what the tool must answer.
struct StateCase {
  const char* name;
  const char* state;
  const char* line;
  int code;
};

class BoardStatusStates : public BoardStatus, public ::testing::WithParamInterface<StateCase> {};

TEST_P(BoardStatusStates, ReportedOnceWithItsCode) {
  // A step without a time is held until the stop control, so the state cannot change while the
  // tool asks.
  StartService({GetParam().state});
  ToolRun r = Run({"-s"});
  EXPECT_EQ(r.code, GetParam().code) << r.out << r.err;
  EXPECT_EQ(r.out, std::string(GetParam().line) + "\n");
}

// The numbers are the values of the SERVICE_ state constants, 4 being SERVICE_RUNNING. 9 is no
// such state and reaches the tool's error line. Stopped is missing because it needs a stop control
// first and has its own test.
INSTANTIATE_TEST_SUITE_P(
    Service, BoardStatusStates,
    ::testing::Values(StateCase{"Running", "4", "Service running.", 0},
                      StateCase{"StartPending", "2", "Service start pending.", 1},
                      StateCase{"ContinuePending", "5", "Continue pending.", 2},
                      StateCase{"Paused", "7", "Service paused.", 3},
                      StateCase{"PausePending", "6", "Service pause pending.", 4},
                      StateCase{"StopPending", "3", "Service stop pending.", 5},
                      StateCase{"Unknown", "9", "Error: unknown service state.", 10}),
    [](const auto& info) { return info.param.name; });

TEST_F(BoardStatus, StoppedServiceAndDefaultSwitch) {
  StartService({"4"});
  SERVICE_STATUS status{};
  ASSERT_TRUE(ControlService(svc_, SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(WaitStatus([](const SERVICE_STATUS& s) { return s.dwCurrentState == SERVICE_STOPPED; }));
  // Run without arguments, so this also covers that the default is a single status query.
  ToolRun r = Run({});
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.out, "Service stopped.\n");
}

// StartService is not called, so opening the service must fail; TearDown then finds no service to
// stop.
TEST_F(BoardStatus, MissingServiceEndsWithTen) {
  ToolRun r = Run({"-s"});
  EXPECT_EQ(r.code, 10);
  EXPECT_EQ(r.out, "Cannot open Dialogic service: OpenService=NULL\n");
}

TEST_F(BoardStatus, WaitsUntilTheServiceRuns) {
  // The tool starts while the service is still pending, so it has to poll again to see it running.
  StartService({"2@1500", "4"});
  ToolRun r = Run({"-w"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Service running.\n");
}

TEST_F(BoardStatus, WaitIfPendingReturnsOnceStarted) {
  // The service goes from start pending to stop pending and never runs, which only an end
  // condition wider than "running" can notice.
  StartService({"2@1500", "3"});
  ToolRun r = Run({"-c"});
  EXPECT_EQ(r.code, 5) << "stop pending ends the wait";
  EXPECT_EQ(r.out, "Service stop pending.\n");
}

TEST_F(BoardStatus, TimedWaitReportsTheStateAtTheEnd) {
  // A paused service never becomes running, so only the time limit can end this wait, and the code
  // must be that of the state.
  StartService({"7"});
  ToolRun r = Run({"-t1"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "Service paused.\n");
}

TEST_F(BoardStatus, WaitOnAPausedServiceDoesNotEndByItself) {
  StartService({"7"});
  // The limit spans several polls of one second. The expected -1 is no exit code of the tool; it
  // stands for the run that was cut off.
  ToolRun r = Run({"-w"}, 3500);
  EXPECT_EQ(r.code, -1) << r.out;
}

TEST_F(BoardStatus, BadCommandLinesPrintTheUsage) {
  // In turn: a time of zero, a time that is no number, a missing time, two switches, a missing
  // dash and an unknown letter. No service is needed, as the arguments are checked first.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-t0"}, {"-tx"}, {"-t"}, {"-s", "-w"}, {"s"}, {"-x"}}) {
    ToolRun r = Run(args);
    EXPECT_EQ(r.code, 7) << args[0];
    EXPECT_TRUE(r.out.starts_with("BOARDSTATUS ")) << r.out;
    EXPECT_TRUE(r.out.ends_with("-tNN : wait NN seconds for service to start\n"
                                "\nReturns 0 if the service is running, > 0 otherwise.\n"))
        << r.out;
  }
}

}  // namespace
