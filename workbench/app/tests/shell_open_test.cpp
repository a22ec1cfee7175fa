// One workbench per user and display, without windows: the display's name,
// the running workbench's pipe and a second start's hand-over, and the
// bounds of what one caller can make the running workbench hold.
#include <poll.h>

#include <future>
#include <thread>

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/sync.h"
#include "wbshell/shell_open.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

constexpr int kAnswerMs = 10000;

class ShellOpen : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    UseOwnRunFolder();
  }

  // Takes what the server has to take within a short while.
  static void ServeOnce(wb::ShellOpenServer& server) {
    pollfd ready{server.PollFd(), POLLIN, 0};
    if (poll(&ready, 1, 50) == 1) server.OnReadable();
  }
  // Serves 'server' until 'done' is ready: the hand-over runs on a thread of
  // its own, as a second start would in a process of its own.
  template <class T>
  T ServeUntil(wb::ShellOpenServer& server, std::future<T>& done) {
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) ServeOnce(server);
    return done.get();
  }

  // A caller that speaks the pipe by hand.
  HANDLE Connect() {
    HANDLE pipe = CreateFile("\\\\.\\pipe\\workbench-test", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    return pipe;
  }
  // Serves until the server holds 'clients' callers.
  bool ServeToClients(wb::ShellOpenServer& server, std::size_t clients) {
    for (int i = 0; i < 200 && server.clients() != clients; ++i) ServeOnce(server);
    return server.clients() == clients;
  }
};

TEST_F(ShellOpen, TheDisplaysNameKeepsOneWorkbenchPerDisplay) {
  struct Case {
    const char* platform;
    const char* x11;
    const char* wayland;
    const char* key;
  };
  const Case cases[] = {
      {"xcb", ":0", nullptr, ":0"},
      {"xcb", ":0.1", nullptr, ":0"},
      {"xcb", "host.example:12.0", nullptr, "host.example:12"},
      {"xcb", "/tmp/launch-x/org.x:0", nullptr, "_tmp_launch-x_org.x:0"},
      {"wayland", ":0", "wayland-1", "wayland-1"},
      {"wayland-egl", nullptr, nullptr, "wayland-0"},
      {"offscreen", ":0", "wayland-1", "offscreen"},
      {"", nullptr, nullptr, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + (c.x11 ? c.x11 : "-"));
    EXPECT_EQ(wb::DisplayKey(c.platform, c.x11, c.wayland), c.key);
  }
}

// A second start's paths reach the running one in their order, however
// many; none at all still asks it to the front.
TEST_F(ShellOpen, AHandOverDeliversEveryPathInOrderAndIsAnswered) {
  std::vector<std::string> many;
  for (int i = 0; i < 800; ++i) many.push_back("/home/user/projects/a rather long folder name/program" +
                                               std::to_string(i) + ".ks");
  const std::vector<std::vector<std::string>> cases = {{"/p/main.ks"}, {"/p/Sales.gkp", "/p/b c.ks"}, {}, many};
  wb::ShellOpenServer server;
  ASSERT_EQ(server.Serve("test"), wb::ShellOpenServer::Claim::Served);
  std::vector<std::string> received;
  int requests = 0;
  server.open = [&](std::vector<std::string> paths) {
    ++requests;
    received.insert(received.end(), paths.begin(), paths.end());
  };
  for (const std::vector<std::string>& paths : cases) {
    SCOPED_TRACE(paths.size());
    received.clear();
    requests = 0;
    std::future<bool> handed = std::async(std::launch::async, [&] { return wb::HandOver("test", paths, kAnswerMs); });
    EXPECT_TRUE(ServeUntil(server, handed));
    EXPECT_EQ(received, paths);
    EXPECT_GE(requests, 1) << "an empty hand-over still asks";
    if (paths.size() == many.size()) {
      EXPECT_GT(requests, 1) << "the long list took several requests";
    }
    EXPECT_TRUE(ServeToClients(server, 0)) << "the caller went";
  }
}

TEST_F(ShellOpen, WithNoWorkbenchServingAHandOverFails) {
  EXPECT_FALSE(wb::HandOver("nobody", {"/p/main.ks"}, 100));
}

// What a caller sends past the bounds, or not in the pipe's form, ends that
// caller; the next caller is served as before.
TEST_F(ShellOpen, ACallerPastTheBoundsIsDroppedAndOthersAreServed) {
  wb::ShellOpenServer server;
  ASSERT_EQ(server.Serve("test"), wb::ShellOpenServer::Claim::Served);
  int opened = 0;
  server.open = [&](std::vector<std::string>) { ++opened; };
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"longer than a request may be", "open" + std::string(1, '\0') + std::string(40000, 'a')},
      {"not a request", "shut down"},
      {"an empty path", std::string("open\0\0x", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE pipe = Connect();
    ASSERT_TRUE(ServeToClients(server, 1));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(pipe, c.request.data(), DWORD(c.request.size()), &written, nullptr));
    EXPECT_TRUE(ServeToClients(server, 0)) << "dropped";
    char answer[8];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(pipe, answer, sizeof answer, &got, nullptr) && got > 0) << "no answer";
    CloseHandle(pipe);
  }
  EXPECT_EQ(opened, 0);
  std::future<bool> handed = std::async(std::launch::async, [] { return wb::HandOver("test", {"/p/x.ks"}, kAnswerMs); });
  EXPECT_TRUE(ServeUntil(server, handed));
  EXPECT_EQ(opened, 1);
}

// A caller that sends too many requests, or stays silent past the idle
// time, is dropped; past the bound of callers the next ones wait their turn.
TEST_F(ShellOpen, ACallerHoldsAtMostItsRequestsAndItsIdleTime) {
  wb::ShellOpenServer server;
  ASSERT_EQ(server.Serve("test"), wb::ShellOpenServer::Claim::Served);
  int opened = 0;
  server.open = [&](std::vector<std::string>) { ++opened; };
  HANDLE chatty = Connect();
  ASSERT_TRUE(ServeToClients(server, 1));
  const std::string request = "open";
  for (int i = 0; i <= wb::ShellOpenServer::kMaxRequests && server.clients() == 1; ++i) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(chatty, request.data(), DWORD(request.size()), &written, nullptr));
    for (int k = 0; k < 100 && opened == i && server.clients() == 1; ++k) ServeOnce(server);
  }
  EXPECT_EQ(opened, wb::ShellOpenServer::kMaxRequests);
  EXPECT_TRUE(ServeToClients(server, 0)) << "the request past the bound dropped it";
  CloseHandle(chatty);

  std::vector<HANDLE> silent;
  for (std::size_t i = 0; i < wb::ShellOpenServer::kMaxClients + 1; ++i) silent.push_back(Connect());
  EXPECT_TRUE(ServeToClients(server, wb::ShellOpenServer::kMaxClients));
  // Its connection is there to take at once, were the pipe listening.
  server.OnReadable();
  EXPECT_EQ(server.clients(), wb::ShellOpenServer::kMaxClients) << "the one past the bound waits";
  ASSERT_TRUE(server.NextDeadline().has_value());
  server.DropIdle(*server.NextDeadline() - std::chrono::milliseconds(1));
  EXPECT_EQ(server.clients(), wb::ShellOpenServer::kMaxClients) << "not idle yet";
  server.DropIdle(wb::ShellOpenServer::Clock::now() + wb::ShellOpenServer::kIdle);
  EXPECT_TRUE(ServeToClients(server, 1)) << "the idle ones dropped, the waiting one taken";
  for (HANDLE h : silent) CloseHandle(h);
}

}  // namespace
}  // namespace wbtest
