// The log server as a process: many clients at once, oversize messages, one
// server at a time, and the run that ends with its last client.
#include "comobject/log_file.h"
#include "log_test_support.h"
#include "logsvc/log_protocol.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "testing/spawned.h"
#include "testing/waits.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <vector>

namespace {

constexpr DWORD kWaitMs = qeltest::kWaitBound.count();

class LogPipeTest : public LogDirTest {
 protected:
  // A server that a client started is this process's child too; its
  // clients are gone by now, so it ends, or the test fails and it is ended
  // before the folders it writes go.
  void TearDown() override {
    const pid_t left = ChildRunning(Server());
    if (left && !qeltest::WaitUntil([] { return ChildRunning(Server()) == 0; },
                                    "the end of the log server a client started, process " + std::to_string(left))) {
      kill(left, SIGKILL);
      waitpid(left, nullptr, 0);
    }
    LogDirTest::TearDown();
  }
  static std::string Server() { return std::getenv("QEL_LOGSVC"); }
  static qeltest::Spawned Start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{Server()};
    argv.insert(argv.end(), args.begin(), args.end());
    HANDLE h = plat::Spawn(argv);
    EXPECT_NE(h, nullptr);
    return qeltest::Spawned(h);
  }
  static HANDLE Connect() {
    EXPECT_TRUE(WaitNamedPipe(logpipe::kPipeName, kWaitMs)) << "the server's pipe";
    return CreateFile(logpipe::kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  static bool Send(HANDLE pipe, const std::u16string& units) {
    DWORD put = 0;
    return WriteFile(pipe, units.data(), DWORD(units.size() * 2), &put, nullptr) && put == units.size() * 2;
  }
  // A running child of this process that runs 'program'; 0 when none.
  static pid_t ChildRunning(const std::string& program) {
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::canonical(program, ec);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = Bytes(entry.path() / "stat");
      const std::size_t close = stat.rfind(')');
      char state = 0;
      int ppid = 0;
      if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 ||
          ppid != getpid() || state == 'Z')
        continue;
      if (std::filesystem::read_symlink(entry.path() / "exe", ec) == wanted)
        return static_cast<pid_t>(std::stoi(pid));
    }
    return 0;
  }
  // Waits until the server that a client started is gone with its pipe.
  static bool PipeGone(const std::string& what) {
    return qeltest::WaitUntil([] { return !WaitNamedPipe(logpipe::kPipeName, 0); }, what);
  }
};

TEST_F(LogPipeTest, SixteenClientsEachLineOnceInOrder) {
  constexpr int kClients = 16, kLines = 10000;
  qeltest::Spawned server = Start();
  std::vector<HANDLE> pipes;
  for (int c = 0; c < kClients; ++c) pipes.push_back(Connect());
  std::vector<std::future<void>> writers;
  for (int c = 0; c < kClients; ++c)
    writers.push_back(std::async(std::launch::async, [&, c] {
      for (int i = 0; i < kLines; ++i)
        ASSERT_TRUE(Send(pipes[c], plat::Utf8ToU16("c" + std::to_string(c) + " %d " + std::to_string(i) + "\n")));
    }));
  // A server that stops reading leaves the writers blocked: ending it ends them.
  const auto allWritten = [&] {
    return std::ranges::all_of(writers, [](auto& w) { return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  };
  if (!qeltest::WaitUntil(allWritten, "the server's reading of every client's lines", std::chrono::minutes(2)))
    server.End();
  for (auto& w : writers) w.get();
  for (HANDLE p : pipes) CloseHandle(p);
  EXPECT_EQ(server.ExitCode("the server's end with its last client"), 0u);
  std::string text = Unicode(LogFile("WYX.log"));
  std::vector<int> next(kClients, 0);
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = text.substr(at, end - at);
    if (line.empty() || line[0] != 'c' || line.back() != '\n') continue;
    int c = std::stoi(line.substr(1));
    std::string tail = line.substr(line.find(' ') + 1);
    ASSERT_EQ(tail.substr(0, 3), "%d ") << line;
    ASSERT_EQ(std::stoi(tail.substr(3)), next[c]) << "client " << c;
    ++next[c];
    ++lines;
  }
  EXPECT_EQ(lines, std::size_t(kClients) * kLines);
}

TEST_F(LogPipeTest, OversizeMessageIsSkippedAndTheNextRead) {
  qeltest::Spawned server = Start();
  HANDLE pipe = Connect();
  EXPECT_TRUE(Send(pipe, std::u16string(20000, u'x')));
  EXPECT_TRUE(Send(pipe, u"after the big one"));
  CloseHandle(pipe);
  EXPECT_EQ(server.ExitCode("the server's end with its last client"), 0u);
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("@E Log message of 40000 bytes is longer than 32768 bytes, skipped."), std::string::npos);
  EXPECT_EQ(text.find("xxxx"), std::string::npos);
  EXPECT_NE(text.find("after the big one\r\n"), std::string::npos);
}

TEST_F(LogPipeTest, ASecondServerLeavesTheLogAlone) {
  qeltest::Spawned first = Start();
  HANDLE pipe = Connect();
  EXPECT_TRUE(Send(pipe, u"served by the first"));
  EXPECT_EQ(Start().ExitCode("the second server's end at once"), 0u);
  EXPECT_TRUE(Send(pipe, u"still the first"));
  CloseHandle(pipe);
  EXPECT_EQ(first.ExitCode("the first server's end with its last client"), 0u);
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("served by the first"), std::string::npos);
  EXPECT_NE(text.find("still the first"), std::string::npos);
  EXPECT_EQ(text.find("Log Server Started"), text.rfind("Log Server Started"));
}

TEST_F(LogPipeTest, RegisteredServerStartsForEachRunOfClients) {
  EXPECT_EQ(Start({"-Register"}).ExitCode("the registration's end"), 0u);
  std::string path;
  ASSERT_TRUE(plat::RegGetString(HKEY_LOCAL_MACHINE, logpipe::kServerKey, logpipe::kServerValue, path));
  EXPECT_EQ(std::filesystem::canonical(path), std::filesystem::canonical(Server()));
  for (const char* run : {"first run", "second run"}) {
    {
      CLogFile log;
      log.SetName("[TEST]");
      EXPECT_TRUE(log.Print("%s\n", run));
    }
    Set("LogFileAppend", "Yes");
    // The server ends once its last client has gone: the pipe goes away.
    EXPECT_TRUE(PipeGone(std::string("the end of the server of the ") + run + " with its last client"));
  }
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("[TEST] first run\r\n"), std::string::npos);
  EXPECT_NE(text.find("[TEST] second run\r\n"), std::string::npos);
  EXPECT_NE(text.find("Log Server Ended"), text.rfind("Log Server Ended")) << "two runs";
  EXPECT_EQ(Start({"/u"}).ExitCode("the removal's end"), 0u);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, logpipe::kServerKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

// A server that no client reaches (its starter went away first) ends by
// itself, its log closed.
TEST_F(LogPipeTest, AServerThatNoClientReachesEnds) {
  EXPECT_EQ(Start().ExitCode("the end of the server without clients"), 0u);
  EXPECT_NE(Unicode(LogFile("WYX.log")).find("Log Server Ended"), std::string::npos);
}

// The server a client starts runs as a service does: on none of the
// client's output and in a session of its own, so it holds nothing of the
// process that happened to start it.
TEST_F(LogPipeTest, AServerAClientStartsHoldsNothingOfItsStarter) {
  ASSERT_EQ(Start({"-r"}).ExitCode("the registration's end"), 0u);
  CLogFile log;
  ASSERT_TRUE(log.Print("hello\n"));
  const pid_t server = ChildRunning(Server());
  ASSERT_GT(server, 0) << "the started server";
  for (const char* fd : {"0", "1", "2"})
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(server) + "/fd/" + fd), "/dev/null") << fd;
  EXPECT_EQ(getsid(server), server);
  log.Close();
  EXPECT_TRUE(PipeGone("the server's end with its client"));
  EXPECT_EQ(Start({"/u"}).ExitCode("the removal's end"), 0u);
}

TEST_F(LogPipeTest, OtherSwitchesEndAtOnce) {
  EXPECT_EQ(Start({"-x"}).ExitCode("the end of a run with another switch"), 0u);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, logpipe::kServerKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(LogFile("WYX.log")));
}

}  // namespace
