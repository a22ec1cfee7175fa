// The service as the service manager runs it: installed and started under
// the fake manager, stopped by the stop control, and in this process
// stopped by the system's shutdown control.
#include "routing_service.h"
#include "routing_test_support.h"

#include "platform/path.h"
#include "platform/process.h"
#include "platform/service.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace {

// Longest wait, in milliseconds, for a program to exit or for the service to reach a state.
constexpr DWORD kWaitMs = 20000;

class RoutingServiceTest : public RoutingTest {
 protected:
  static void SetUpTestSuite() {
    RoutingTest::SetUpTestSuite();
    setenv("QEL_SERVICE_MANAGER", "fake", 1);
    // Two boards: the count of 2 and the line "found 2 board(s)" below depend on this.
    Chassis({0, 1});
  }
  // The program's exit code and what it printed.
  static std::pair<DWORD, std::string> Run(const std::vector<std::string>& args) {
    std::string out = root_ + "/out.txt";
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    plat::SpawnOptions opt;
    // The output goes to a file that is read after the program's exit, so the program cannot block
    // on a full pipe.
    opt.stdoutFd = fd;
    std::vector<std::string> argv{std::getenv("QEL_ICRSVC")};
    argv.insert(argv.end(), args.begin(), args.end());
    HANDLE h = plat::Spawn(argv, opt);
    close(fd);
    // Stays the result when the program cannot be started or does not exit in time, and equals
    // neither of the expected codes 0 and 255.
    DWORD code = STILL_ACTIVE;
    if (h && WaitForSingleObject(h, kWaitMs) == WAIT_OBJECT_0) plat::GetExitCode(h, &code);
    if (h) CloseHandle(h);
    std::string text;
    plat::ReadWholeFile(out, text);
    return {code, text};
  }
  static DWORD StateOf(SC_HANDLE s) {
    SERVICE_STATUS st{};
    // 0 is not a service state, so a failed query never matches the state waited for.
    return QueryServiceStatus(s, &st) ? st.dwCurrentState : 0;
  }
  static bool Reaches(SC_HANDLE s, DWORD state) {
    // Asks every 20 ms, at most 20000 / 20 = 1000 times.
    for (DWORD waited = 0; waited < kWaitMs; waited += 20) {
      if (StateOf(s) == state) return true;
      Sleep(20);
    }
    return false;
  }
};

TEST_F(RoutingServiceTest, CommandLine) {
  // The order matters: the second install fails because the first is still registered, and the
  // second delete fails because the first has removed the service.
  EXPECT_EQ(Run({"-install"}), std::make_pair(DWORD(0), std::string("CreateService SUCCESS.\n")));
  EXPECT_EQ(Run({"-install"}), std::make_pair(DWORD(255), std::string("CreateService FAILED.\n")));
  // Switches are matched by case, and an unknown one is printed but still ends with exit code 0.
  EXPECT_EQ(Run({"-Install"}), std::make_pair(DWORD(0), std::string("Unknown arguments in command line: -Install")));
  EXPECT_EQ(Run({"-delete"}), std::make_pair(DWORD(0), std::string("DeleteService SUCCESS\n")));
  EXPECT_EQ(Run({"-delete"}), std::make_pair(DWORD(255), std::string("OpenService FAILED.\n")));
}

TEST_F(RoutingServiceTest, StopClosesTheBoardsAndJoinsTheThreads) {
  ASSERT_EQ(Run({"-install"}).first, 0u);
  SC_HANDLE m = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE s = OpenService(m, kRoutingServiceName, SERVICE_ALL_ACCESS);
  ASSERT_TRUE(s);
  ASSERT_TRUE(StartService(s, 0, nullptr));
  ASSERT_TRUE(Reaches(s, SERVICE_RUNNING));
  {
    RoutingClient client;
    client.Register();
    ASSERT_TRUE(LogHas("StateChange: board=1, old=2, new=3\n"));
    client.Command(Cmd(routing::GetCount, 0));
    // State changes of the start may come before the reply.
    std::vector<std::uint8_t> m;
    // Messages are told apart by length. An empty one after the timeout ends the loop as well and
    // then fails the size check.
    do m = client.Next();
    while (m.size() == routing::kStateChangeSize);
    ASSERT_EQ(m.size(), routing::kReplySize);
    EXPECT_EQ(routing::RoutingReply::From(m.data()).number, 2);
    SERVICE_STATUS st{};
    ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
    EXPECT_TRUE(Reaches(s, SERVICE_STOPPED));
    // The service has already stopped, so a short wait is enough to show that nothing more was
    // sent.
    EXPECT_TRUE(client.Next(300).empty()) << "closing the boards sends no state changes";
  }
  EXPECT_TRUE(LogHas("board 1, sending message IF\n"));
  EXPECT_TRUE(LogHas("MailslotThread exiting\n"));
  EXPECT_TRUE(LogHas("EventThread exiting\n"));
  EXPECT_TRUE(LogHas("Exiting\n"));
  EXPECT_TRUE(CallMade("xds_msg_off(0)=0"));
  CloseServiceHandle(s);
  CloseServiceHandle(m);
  // Leaves no installed service behind, since CommandLine expects its first install to succeed.
  EXPECT_EQ(Run({"-delete"}).first, 0u);
}

TEST_F(RoutingServiceTest, ShutdownActsAsStop) {
  char program[] = "icrsvc", foreground[] = "--foreground";
  char* argv[] = {program, foreground, nullptr};
  int argc = 2;
  // Has to come before RunRoutingService, which then runs the service in this process.
  ASSERT_TRUE(plat::ServiceForegroundSwitch(&argc, argv));
  // The dispatcher returns only when the service has ended, so it gets a thread of its own.
  std::thread service([] { EXPECT_TRUE(RunRoutingService()); });
  {
    RoutingClient client;
    // Shows that the service has got as far as its boards, so the shutdown below meets a running
    // service and not one still starting.
    ASSERT_TRUE(LogHas("found 2 board(s)\n"));
  }
  // Called directly, in the place of the service manager.
  RoutingCtrlHandler(SERVICE_CONTROL_SHUTDOWN);
  service.join();
  EXPECT_TRUE(LogHas("MailslotThread exiting\n"));
  EXPECT_TRUE(LogHas("EventThread exiting\n"));
}

}  // namespace
