// Named pipes: message boundaries, byte streams, split reads, broken pipes,
// instances, waits and the refusal of other users.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "temp_windir.h"
#include "testing/waits.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

// The type keeps each write as one message, the read mode makes a read stop at a message's end,
// and PIPE_WAIT lets calls block.
constexpr DWORD kMessageMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT;

// Each byte depends on its position and the seed, so lost, shifted or swapped data shows. With
// seed 1 it starts 1, 32, 63; the seed is also the first byte, which tells messages with different
// seeds apart.
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 31 + seed) & 0xFF);
  return s;
}

// Short forms of the pipe calls, on one shared name unless another is given. A server allows a
// single instance by default, so a test has to close its handles before the name can be served
// afresh.
class PipeTest : public TempWindirTest {
 protected:
  HANDLE Server(DWORD mode, DWORD instances = 1, const char* name = nullptr) {
    return CreateNamedPipe(name ? name : name_, PIPE_ACCESS_DUPLEX, mode, instances, 4096, 4096, 0,
                           nullptr);
  }
  HANDLE Client(const char* name = nullptr) {
    return CreateFile(name ? name : name_, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                      nullptr);
  }
  // A server instance with its client connected.
  void Pair(DWORD mode, HANDLE* server, HANDLE* client) {
    *server = Server(mode);
    ASSERT_NE(*server, INVALID_HANDLE_VALUE) << GetLastError();
    *client = Client();
    ASSERT_NE(*client, INVALID_HANDLE_VALUE) << GetLastError();
    // The client is already there, so this can run on the same thread without blocking. FALSE with
    // ERROR_PIPE_CONNECTED then means success: the client came before the call.
    BOOL ok = ConnectNamedPipe(*server, nullptr);
    ASSERT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
  }
  // Returns the bytes that arrived even when the read fails, since ERROR_MORE_DATA comes with a
  // filled buffer. The caller has to look at ok to tell a part from a whole.
  static std::string ReadSome(HANDLE h, DWORD size, BOOL* ok) {
    std::string buf(size, '\0');
    DWORD got = 0;
    *ok = ReadFile(h, buf.data(), size, &got, nullptr);
    buf.resize(got);
    return buf;
  }
  // A short write counts as a failure, even if WriteFile itself succeeds.
  static bool WriteAll(HANDLE h, const std::string& data) {
    DWORD put = 0;
    return WriteFile(h, data.data(), DWORD(data.size()), &put, nullptr) && put == data.size();
  }

  const char* name_ = R"(\\.\pipe\qel-test-pipe)";
};

TEST_F(PipeTest, MessagesKeepTheirBoundariesBothWays) {
  // Sizes on both sides of the 4096 bytes the server asks for as its buffers, and up to eight
  // times that.
  const std::vector<std::size_t> sizes = {1, 2, 7, 255, 1024, 4095, 4096, 4097, 8191, 16384, 32767, 32768};
  HANDLE server, client;
  Pair(kMessageMode, &server, &client);
  // A client's handle starts in byte read mode whatever the pipe's type, so it has to be switched
  // before it can see message ends.
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  for (HANDLE from : {client, server}) {
    HANDLE to = from == client ? server : client;
    // Writing needs its own thread: the messages add up to 103687 bytes, and a writer that filled
    // the pipe with nobody reading would block for ever. The lambda holds from and to by
    // reference, so the join must come before the next round.
    std::thread writer([&] {
      for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_TRUE(WriteAll(from, Pattern(sizes[i], int(i))));
    });
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      BOOL ok;
      // The buffer is larger than the largest message, so two messages run together would show as
      // a wrong size.
      std::string got = ReadSome(to, 65536, &ok);
      EXPECT_TRUE(ok) << sizes[i];
      EXPECT_EQ(got.size(), sizes[i]);
      EXPECT_EQ(got, Pattern(sizes[i], int(i)));
    }
    writer.join();
  }
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(PipeTest, ByteModeStreams) {
  HANDLE server, client;
  Pair(PIPE_TYPE_BYTE | PIPE_READMODE_BYTE, &server, &client);
  std::string sent;
  // Five chunks of 1000 to 1004 bytes make 5010. Read 777 at a time, a full second read covers
  // bytes 777 to 1553 and so crosses the first chunk's end, which a byte pipe must not show.
  for (int i = 0; i < 5; ++i) {
    std::string chunk = Pattern(1000 + i, i);
    ASSERT_TRUE(WriteAll(client, chunk));
    sent += chunk;
  }
  std::string got;
  // A byte read may return less than asked, so the loop goes by the total.
  while (got.size() < sent.size()) {
    BOOL ok;
    got += ReadSome(server, 777, &ok);
    ASSERT_TRUE(ok) << GetLastError();
  }
  EXPECT_EQ(got, sent);
  DWORD mode = PIPE_READMODE_MESSAGE;
  // Without stored messages there are no ends to read up to: message read mode is refused on an
  // open handle and, below, when the pipe is created.
  EXPECT_FALSE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateNamedPipe(R"(\\.\pipe\qel-other)", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_MESSAGE,
                            1, 0, 0, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(PipeTest, ShortBufferGetsMoreDataThenTheRest) {
  HANDLE server, client;
  Pair(kMessageMode, &server, &client);
  const std::string big = Pattern(100, 1), small = Pattern(10, 2);
  ASSERT_TRUE(WriteAll(client, big));
  ASSERT_TRUE(WriteAll(client, small));

  DWORD read = 0, avail = 0, left = 0;
  char peek[8];
  // Peeking removes nothing. avail counts both messages, 100 + 10, while left counts only what
  // remains of the first after the 8 bytes copied, 100 - 8 = 92.
  ASSERT_TRUE(PeekNamedPipe(server, peek, sizeof peek, &read, &avail, &left));
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(avail, 110u);
  EXPECT_EQ(left, 92u);
  EXPECT_EQ(std::string(peek, 8), big.substr(0, 8));

  BOOL ok;
  std::string got = ReadSome(server, 30, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  // The failed read did take its 30 bytes: 70 of the first message remain, and with the second 80.
  ASSERT_TRUE(PeekNamedPipe(server, nullptr, 0, nullptr, &avail, &left));
  EXPECT_EQ(avail, 80u);
  EXPECT_EQ(left, 70u);
  got += ReadSome(server, 30, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  // There is room for 100 bytes but only 40 are left of the message, so the read ends there and
  // the second message stays for the next one.
  got += ReadSome(server, 100, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(got, big);
  EXPECT_EQ(ReadSome(server, 100, &ok), small);
  EXPECT_TRUE(ok);

  // In byte read mode a part of a message is a complete read.
  DWORD mode = PIPE_READMODE_BYTE;
  ASSERT_TRUE(SetNamedPipeHandleState(server, &mode, nullptr, nullptr));
  ASSERT_TRUE(WriteAll(client, big));
  EXPECT_EQ(ReadSome(server, 60, &ok), big.substr(0, 60));
  EXPECT_TRUE(ok);
  // Asks for 60 and gets the remaining 40.
  EXPECT_EQ(ReadSome(server, 60, &ok), big.substr(60));
  EXPECT_TRUE(ok);
  CloseHandle(client);
  CloseHandle(server);
}

// Without waiting: no caller is ERROR_PIPE_LISTENING, nothing to read is
// ERROR_NO_DATA, and a message the client's queue cannot take is not sent.
TEST_F(PipeTest, ANoWaitInstanceNeverBlocks) {
  HANDLE server = Server(PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_LISTENING);
  HANDLE client = Client();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  // Still FALSE, but the error has changed from listening to connected, which is how a caller that
  // polls learns of its client.
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  BOOL ok;
  ReadSome(server, 10, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  ASSERT_TRUE(WriteAll(client, "hello"));
  EXPECT_EQ(ReadSome(server, 10, &ok), "hello");
  const std::string reply(18, 'r');
  int sent = 0;
  // put starts at the full size to enter the loop. When the queue is full WriteFile still succeeds
  // but reports fewer bytes, and that ends it; the limit of 100000 stops a queue that never fills.
  for (DWORD put = DWORD(reply.size()); put == reply.size() && sent < 100000; ++sent)
    ASSERT_TRUE(WriteFile(server, reply.data(), DWORD(reply.size()), &put, nullptr));
  EXPECT_LT(sent, 100000) << "the unread replies fill the queue";
  // The buffer has room for three replies of 18 bytes, yet the read gives exactly one.
  EXPECT_EQ(ReadSome(client, 64, &ok), reply) << "what was sent is whole";
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(PipeTest, ClosingOneEndBreaksThePipe) {
  HANDLE server = Server(kMessageMode);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  BOOL ok;
  ReadSome(server, 10, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_LISTENING);

  HANDLE client = Client();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  // Asking again while connected gives the same answer and leaves the connection alone.
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  ASSERT_TRUE(WriteAll(client, "last words"));
  CloseHandle(client);
  EXPECT_EQ(ReadSome(server, 100, &ok), "last words");   // queued data outlives the writer
  ReadSome(server, 100, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  // The same broken pipe has two errors: ERROR_BROKEN_PIPE for a reader, ERROR_NO_DATA for a
  // writer.
  EXPECT_FALSE(WriteAll(server, "anyone?"));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);

  // The instance serves the next client after a disconnect; that client
  // sees the pipe broken when the server disconnects it.
  ASSERT_TRUE(DisconnectNamedPipe(server));
  client = Client();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ok = ConnectNamedPipe(server, nullptr);
  ASSERT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
  ASSERT_TRUE(WriteAll(server, "hello"));
  // Read before the disconnect, because DisconnectNamedPipe discards what the client has not read
  // yet.
  EXPECT_EQ(ReadSome(client, 100, &ok), "hello");
  ASSERT_TRUE(DisconnectNamedPipe(server));
  ReadSome(client, 100, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  CloseHandle(client);
  CloseHandle(server);

  // The last instance takes the name with it.
  EXPECT_EQ(Client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PipeTest, InstancesServeOneClientEach) {
  HANDLE first = Server(kMessageMode, 2), second = Server(kMessageMode, 2);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE) << GetLastError();
  // A third instance goes over the limit of 2 and is busy. With another pipe type, as in the next
  // call, the answer is access denied although the limit is reached as well.
  EXPECT_EQ(Server(kMessageMode, 2), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  EXPECT_EQ(Server(PIPE_TYPE_BYTE, 2), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Both clients open before either server connects; the first to open belongs to the first
  // instance.
  HANDLE a = Client(), b = Client();
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  for (HANDLE s : {first, second}) {
    BOOL ok = ConnectNamedPipe(s, nullptr);
    ASSERT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
  }
  ASSERT_TRUE(WriteAll(first, "to the first client"));
  ASSERT_TRUE(WriteAll(second, "to the second client"));
  BOOL ok;
  EXPECT_EQ(ReadSome(a, 100, &ok), "to the first client");
  EXPECT_EQ(ReadSome(b, 100, &ok), "to the second client");
  for (HANDLE h : {a, b, first, second}) CloseHandle(h);
}

TEST_F(PipeTest, NameServedByAnotherProcessIsRefused) {
  // A plain pipe tells the parent when the other process has its server up; without it the parent
  // might create the name first.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  qeltest::Child child(fork());
  ASSERT_GE(child.pid(), 0);
  if (child.pid() == 0) {
    HANDLE h = Server(kMessageMode);
    char c = h == INVALID_HANDLE_VALUE ? 'n' : 'y';
    (void)!write(ready[1], &c, 1);
    for (;;) pause();   // serves the name until the parent ends it
  }
  // With the parent's write end closed, a child that dies early gives end of file instead of a
  // read that never returns. Killing the child ends the read the same way.
  close(ready[1]);
  const char c = qeltest::Bounded(
      [fd = ready[0]] {
        char got = 0;
        return read(fd, &got, 1) == 1 ? got : '\0';
      },
      "the other process's server", [&] { child.Kill(); });
  close(ready[0]);
  ASSERT_EQ(c, 'y');
  // Four instances would leave room, so the refusal is due to the other process holding the name,
  // not to the count.
  EXPECT_EQ(Server(kMessageMode, 4), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A killed process runs no clean-up, so the next call has to cope with whatever it left behind.
  child.Kill();
  HANDLE mine = Server(kMessageMode);   // a dead holder's name is free again
  EXPECT_NE(mine, INVALID_HANDLE_VALUE);
  CloseHandle(mine);
}

TEST_F(PipeTest, WaitsSeeClientsAndData) {
  EXPECT_FALSE(WaitNamedPipe(name_, 20));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
  HANDLE server = Server(kMessageMode);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // A listening instance is enough; the server need not have called ConnectNamedPipe.
  EXPECT_TRUE(WaitNamedPipe(name_, NMPWAIT_USE_DEFAULT_WAIT));
  // The server's handle can itself be waited on: not signalled while idle, signalled for a waiting
  // client, and once connected signalled for data.
  EXPECT_EQ(WaitForSingleObject(server, 0), WAIT_TIMEOUT);
  std::thread late([&] {
    // Gives the main thread time to be inside its wait when the client arrives.
    Sleep(30);
    HANDLE c = Client();
    EXPECT_TRUE(WriteAll(c, "ping"));
    CloseHandle(c);
  });
  EXPECT_EQ(WaitForSingleObject(server, 5000), WAIT_OBJECT_0);   // a client is waiting
  BOOL ok = ConnectNamedPipe(server, nullptr);
  EXPECT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
  EXPECT_EQ(WaitForSingleObject(server, 5000), WAIT_OBJECT_0);   // data is waiting
  EXPECT_EQ(ReadSome(server, 10, &ok), "ping");
  late.join();
  CloseHandle(server);
}

TEST_F(PipeTest, FlushWaitsForTheReader) {
  HANDLE server, client;
  Pair(kMessageMode, &server, &client);
  // Written before anyone reads, so the pipe has to take all 5000 bytes without blocking.
  ASSERT_TRUE(WriteAll(server, Pattern(5000, 3)));
  std::atomic<bool> read{false};
  std::thread reader([&] {
    // Leaves the message unread long enough for the flush to find it there.
    Sleep(50);
    BOOL ok;
    read = ReadSome(client, 8000, &ok).size() == 5000;
  });
  EXPECT_TRUE(FlushFileBuffers(server));
  // The flush returns once the reader has taken the message, which may be
  // before the reader's thread has noted it: what is left in the pipe tells.
  DWORD avail = 1, left = 0;
  EXPECT_TRUE(PeekNamedPipe(client, nullptr, 0, nullptr, &avail, &left));
  EXPECT_EQ(avail, 0u);
  reader.join();
  EXPECT_TRUE(read);
  CloseHandle(client);
  CloseHandle(server);
}

// Another user is kept out by the socket's mode and, should the mode let it
// through, by the credential check on accept.
TEST_F(PipeTest, ClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  HANDLE server = Server(kMessageMode);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // Runs a client under another user id and tells the result by exit code: 10 is refused on
  // opening, 11 is let in and then dropped, 3 means the ids could not be changed, and 4 and 5 are
  // unexpected outcomes. The child leaves by _exit so that it never runs the rest of the test.
  auto asNobody = [&](bool openModes) {
    pid_t child = fork();
    if (child == 0) {
      // The modes are opened while the child is still root, since afterwards it could not change
      // them.
      if (openModes) {
        std::string run = root_ + "/run";
        chmod(root_.c_str(), 0755);
        chmod(run.c_str(), 0755);
        chmod((run + "/pipe").c_str(), 0755);
        chmod((run + "/pipe/qel-test-pipe").c_str(), 0777);
      }
      // The group goes first: once the user id is changed, the process no longer has the right to
      // change its group.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      HANDLE c = Client();
      if (c == INVALID_HANDLE_VALUE) _exit(GetLastError() == ERROR_ACCESS_DENIED ? 10 : 4);
      char buf[8];
      DWORD got;
      BOOL ok = ReadFile(c, buf, sizeof buf, &got, nullptr);
      _exit(!ok && GetLastError() == ERROR_BROKEN_PIPE ? 11 : 5);
    }
    return child;
  };
  EXPECT_EQ(qeltest::Child(asNobody(false)).ExitCode("the stranger's end at the socket's mode"), 10);

  // A server that took the stranger would wait for its message for ever,
  // and the stranger for the server's: the stranger's bounded end (it is
  // killed when it does not end) ends that wait too.
  qeltest::Child stranger(asNobody(true));
  int strangerCode = -1;
  std::thread legit([&] {
    // The rightful client opens only after the stranger has ended, so the server must have dropped
    // the stranger and gone on waiting within the same ConnectNamedPipe call.
    strangerCode = stranger.ExitCode("the stranger's end once the server drops it");
    HANDLE c = Client();
    EXPECT_TRUE(WriteAll(c, "me"));
    CloseHandle(c);
  });
  BOOL ok = ConnectNamedPipe(server, nullptr);
  EXPECT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
  EXPECT_EQ(ReadSome(server, 10, &ok), "me");
  legit.join();
  // Read after the join, because the other thread writes it.
  EXPECT_EQ(strangerCode, 11);
  CloseHandle(server);
}

}  // namespace
