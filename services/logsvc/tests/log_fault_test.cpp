// The log server against clients that do not play along and against a file
// that cannot grow: the other clients are served and nothing is torn.
#include "log_test_support.h"
#include "logsvc/log_protocol.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/spawned.h"
#include "testing/waits.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <future>
#include <vector>

namespace {

constexpr DWORD kFaultWaitMs = qeltest::kWaitBound.count();

class LogFaultTest : public LogDirTest {
 protected:
  static qeltest::Spawned Start() {
    HANDLE h = plat::Spawn({std::getenv("QEL_LOGSVC")});
    EXPECT_NE(h, nullptr);
    return qeltest::Spawned(h);
  }
  static HANDLE Connect() {
    EXPECT_TRUE(WaitNamedPipe(logpipe::kPipeName, kFaultWaitMs)) << "the server's pipe";
    return CreateFile(logpipe::kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  static bool Send(HANDLE pipe, const std::u16string& units) {
    DWORD put = 0;
    return WriteFile(pipe, units.data(), DWORD(units.size() * 2), &put, nullptr) && put == units.size() * 2;
  }
  static std::u16string Command(std::u16string_view name, std::u16string_view target) {
    std::u16string m(logpipe::kCommandMark.begin(), logpipe::kCommandMark.end());
    return m.append(name).append(target);
  }
  // The reply's result byte, or -1 when none came; a server that does not
  // answer is ended, which ends the read.
  static int Reply(HANDLE pipe, qeltest::Spawned& server) {
    return qeltest::Bounded(
        [pipe] {
          logpipe::Reply r{};
          DWORD got = 0;
          if (!ReadFile(pipe, r.data(), DWORD(r.size()), &got, nullptr) || got != r.size()) return -1;
          return int(r[logpipe::kReplyResultAt]);
        },
        "the server's reply", [&] { server.End(); });
  }
  // The exit code, or STILL_ACTIVE after the server was stopped for hanging.
  static DWORD Ended(qeltest::Spawned server) { return server.ExitCode("the server's end with its last client"); }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(LogFaultTest, AClientThatNeverReadsItsRepliesIsDroppedAndTheOthersGoOn) {
  qeltest::Spawned server = Start();
  HANDLE deaf = Connect();
  HANDLE other = Connect();
  // Commands until the server gives up on the replies nobody reads; its
  // drop is what ends the loop, however many the queue held.
  auto deafWriter = std::async(std::launch::async, [&] {
    int sent = 0;
    while (sent < 1000000 && Send(deaf, Command(u"XYZ", u""))) ++sent;
    return sent;
  });
  EXPECT_TRUE(Send(other, u"the other client's line\n"));
  const bool dropped = qeltest::WaitReady(deafWriter, "the server's drop of the client that never reads");
  CloseHandle(other);
  if (!dropped) server.End();
  EXPECT_LT(deafWriter.get(), 1000000);
  CloseHandle(deaf);
  if (dropped) {
    EXPECT_EQ(Ended(std::move(server)), 0u);
  }
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("the other client's line\n\r\n"), std::string::npos);
  EXPECT_EQ(Count(text, "@E Log client does not read its replies, disconnected."), 1u);
  EXPECT_EQ(Count(text, "Log client disconnected"), 2u);
}

// Another user's caller is refused at once; the server goes on serving the
// clients it has instead of waiting in accept() for an acceptable one.
TEST_F(LogFaultTest, ARefusedCallerDoesNotStopTheServer) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  qeltest::Spawned server = Start();
  HANDLE client = Connect();
  ASSERT_TRUE(Send(client, u"before the stranger\n"));
  std::string socketDir = root_ + "/run/pipe";
  std::string socketPath;
  for (auto& e : std::filesystem::directory_iterator(socketDir))
    if (e.is_socket()) socketPath = e.path();
  ASSERT_FALSE(socketPath.empty());
  for (const std::string& p : {root_, root_ + "/run", socketDir, socketPath}) chmod(p.c_str(), 0777);
  qeltest::Child child(fork());
  if (child.pid() == 0) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    bool ok = setuid(65534) == 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    _exit(ok ? 0 : 1);
  }
  ASSERT_EQ(child.ExitCode("the stranger's call"), 0) << "the stranger could not call";
  EXPECT_TRUE(Send(client, u"after the stranger\n"));
  CloseHandle(client);
  EXPECT_EQ(Ended(std::move(server)), 0u);
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("after the stranger\n"), std::string::npos);
  EXPECT_EQ(Count(text, "Log client connected"), 1u);
}

// Under a file-size limit the server stays up, loses whole lines only and
// counts them in the next log that takes lines.
TEST_F(LogFaultTest, AtTheFileSizeLimitLinesAreLostWholeAndCounted) {
  constexpr int kLines = 400;
  std::signal(SIGXFSZ, SIG_DFL);   // the server must ignore it itself
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 16384;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  qeltest::Spawned server = Start();
  setrlimit(RLIMIT_FSIZE, &old);
  HANDLE client = Connect();
  for (int i = 0; i < kLines; ++i)
    ASSERT_TRUE(Send(client, plat::Utf8ToU16("line " + std::to_string(i) + " of the full log\n")));
  ASSERT_TRUE(Send(client, Command(u"SLO", u"full.log")));
  EXPECT_EQ(Reply(client, server), 1) << "the server answers after the limit";
  CloseHandle(client);
  EXPECT_EQ(Ended(std::move(server)), 0u);

  std::string full = Unicode(LogFile("full.log"));
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.substr(full.size() - 2), "\r\n") << "no torn line at the end";
  std::size_t kept = Count(full, "of the full log\n\r\n");
  EXPECT_EQ(Count(full, "line "), kept) << "every line whole";
  EXPECT_LT(kept, std::size_t(kLines));
  std::string next = Unicode(LogFile("WYX.log"));
  std::string lost = std::to_string(kLines - kept) + " log lines lost: File too large.";
  EXPECT_EQ(Count(next, lost), 1u) << next;
}

}  // namespace
