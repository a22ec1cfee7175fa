// Whole-buffer reads and writes on descriptors: transfers that arrive in
// pieces or are interrupted by a signal go on until the buffer is done.
#include "platform/fdio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void CloseWriter() {
    ::close(fd[1]);
    fd[1] = -1;
  }
};

void OnSignal(int) {}

// A handler without SA_RESTART: a blocked read or write returns EINTR.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigaction(SIGUSR1, &sa, &old_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

TEST(FdIo, ReadsArriveInPiecesUntilTheBufferIsFullOrTheWriterEnds) {
  struct Case {
    std::string sent;
    std::size_t want;
    long got;
  };
  const Case cases[] = {{"abcdefgh", 8, 8}, {"abcdefgh", 5, 5}, {"abc", 8, 3}, {"", 4, 0}};
  for (const Case& c : cases) {
    Pipe p;
    std::thread writer([&] {
      for (char ch : c.sent) {
        ASSERT_EQ(::write(p.fd[1], &ch, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      p.CloseWriter();
    });
    std::string buf(c.want, '\0');
    std::size_t done = 99;
    EXPECT_EQ(plat::ReadFull(p.fd[0], buf.data(), buf.size(), &done), c.got) << c.sent;
    EXPECT_EQ(done, std::size_t(c.got));
    EXPECT_EQ(buf.substr(0, done), c.sent.substr(0, done));
    writer.join();
  }
}

TEST(FdIo, AnInterruptedReadGoesOn) {
  InterruptingSignal handler;
  Pipe p;
  pthread_t reader = ::pthread_self();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(p.fd[1], "xyz", 3), 3);
  });
  char buf[3] = {};
  EXPECT_EQ(plat::ReadFull(p.fd[0], buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "xyz");
  writer.join();
}

TEST(FdIo, AnInterruptedWriteLargerThanThePipeGoesOn) {
  InterruptingSignal handler;
  Pipe p;
  const std::string data(1 << 20, 'q');
  pthread_t writerThread = ::pthread_self();
  std::string received;
  // The first signal cuts a write short, the next ones find the writer
  // waiting with nothing written; then the reader takes everything.
  std::thread reader([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::pthread_kill(writerThread, SIGUSR1);
    }
    char buf[4096];
    long n;
    while ((n = ::read(p.fd[0], buf, sizeof buf)) > 0) received.append(buf, std::size_t(n));
  });
  std::size_t done = 0;
  EXPECT_EQ(plat::WriteFull(p.fd[1], data.data(), data.size(), &done), long(data.size()));
  EXPECT_EQ(done, data.size());
  p.CloseWriter();
  reader.join();
  EXPECT_EQ(received, data);
}

TEST(FdIo, ErrorsReportMinusOneWithErrno) {
  char buf[4];
  errno = 0;
  EXPECT_EQ(plat::ReadFull(-1, buf, sizeof buf), -1);
  EXPECT_EQ(errno, EBADF);
  Pipe p;
  ::close(p.fd[0]);
  p.fd[0] = -1;
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 7;
  EXPECT_EQ(plat::WriteFull(p.fd[1], "abcd", 4, &done), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(done, 0u);
  ::sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
