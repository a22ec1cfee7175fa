// Whole-buffer reads and writes on descriptors: transfers that arrive in
// pieces or are interrupted by a signal go on until the buffer is done.
#include "platform/fdio.h"
#include "testing/waits.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Tests the calls that move a whole buffer through a descriptor and the one that opens regular
// files. Pipes supply the awkward conditions: a second thread trickles bytes in, holds back from
// reading, or sends signals to the thread blocked in the transfer. The pipe owner closes what is
// left at scope end, so helper threads are joined before it goes. The last test tries names of
// many kinds under a time limit, since a wrong open of a FIFO could wait forever.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void CloseWriter() {
    ::close(fd[1]);
    // Marks the end as closed so that the destructor does not close the number again, which might
    // by then belong to another file.
    fd[1] = -1;
  }
};

// Does nothing, but must exist: an ignored signal would not interrupt the call, and the default
// action of SIGUSR1 ends the process.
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
  // The result is the smaller of what was sent and what was wanted: 5 of 8 when the buffer fills
  // first, 3 when the writer ends first, and 0, not an error, when nothing came.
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
    // Starts at a value no case expects, so the call has to set it.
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
  // The signal is aimed at this very thread, the one blocked in the read; sent to the whole
  // process it might land on another.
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
  // 1 << 20 is 1048576 bytes, well above the usual 64 KiB of a Linux pipe, so the write blocks
  // until the reader starts.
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
  // Must come before the join: the reader's loop ends at end of file, which needs the write end
  // closed.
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
  // With SIGPIPE ignored, writing to a pipe without a reader returns EPIPE instead of ending the
  // process.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 7;
  EXPECT_EQ(plat::WriteFull(p.fd[1], "abcd", 4, &done), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(done, 0u);
  ::sigaction(SIGPIPE, &old, nullptr);
}

// A name that is not a regular file is refused at once, whatever the open
// asks: the opening never waits for a FIFO's other end. A regular file (or
// a missing one to create) opens as asked, and its descriptor blocks.
TEST(FdIo, OnlyRegularFilesOpenAndNothingElseIsWaitedOn) {
  char made[] = "/tmp/qel-fdio-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const std::string dir = made;
  // Declared as soon as the folder exists, so that a failed ASSERT, which returns early, still
  // removes it.
  struct Removed {
    std::string dir;
    ~Removed() { std::filesystem::remove_all(dir); }
  } removed{dir};
  const std::string fifo = dir + "/fifo", file = dir + "/file", sock = dir + "/sock";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  // Binding is what creates the socket's name in the folder; nothing needs to connect to it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Case {
    const char* what;
    std::string path;
    int flags;
    int error;   // 0: opens
  } const cases[] = {
      {"a FIFO to write", fifo, O_WRONLY, EACCES},
      {"a FIFO to create and write", fifo, O_WRONLY | O_CREAT, EACCES},
      {"a FIFO to read", fifo, O_RDONLY, EACCES},
      {"a FIFO to read and write", fifo, O_RDWR, EACCES},
      {"a device", "/dev/null", O_WRONLY, EACCES},
      {"a socket", sock, O_RDWR, EACCES},
      {"a folder to read", dir, O_RDONLY, EACCES},
      {"a folder to write", dir, O_WRONLY, EACCES},
      {"a missing file", dir + "/none", O_RDONLY, ENOENT},
      {"a file to create", dir + "/new", O_WRONLY | O_CREAT, 0},
      {"a file to read and write", file, O_RDWR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int peer = -1;
    // The last callback is the way out of a stuck opening: on Linux, O_RDWR | O_NONBLOCK opens a
    // FIFO at once and supplies both ends, which releases an opener waiting for its peer.
    const auto [fd, error] = qeltest::Bounded(
        [&] {
          errno = 0;
          // errno belongs to the thread that made the call, so it is returned together with the
          // descriptor from the same lambda.
          const int opened = plat::OpenRegularFile(c.path, c.flags, 0600);
          return std::make_pair(opened, errno);
        },
        "the opening, without the other end", [&] { peer = ::open(c.path.c_str(), O_RDWR | O_NONBLOCK); });
    if (peer >= 0) ::close(peer);
    if (c.error) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(error, c.error) << std::strerror(error);
      continue;
    }
    ASSERT_GE(fd, 0) << std::strerror(error);
    // A non-blocking open is one way to avoid waiting on a FIFO, but the flag must not remain on
    // the descriptor handed out.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks as usual";
    // No case asks for O_CLOEXEC, so the opening has to add it by itself.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  struct stat st{};
  // Checks that the refused openings, including the one with O_CREAT, did not replace the FIFO
  // with a regular file.
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
  ::close(listener);
}

}  // namespace
