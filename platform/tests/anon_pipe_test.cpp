// Anonymous pipes: reads, writes, peeks, broken ends and a spawned child.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks anonymous pipes at both ends, first inside one process and then with a spawned helper
// program on the far side. The small owner creates the pair and closes whatever a test left open;
// closing an end early nulls its handle, so the destructor skips it. Much depends on who still
// holds a write end: reads fail with ERROR_BROKEN_PIPE once the last one is closed, so the parent
// gives up its own copy before reading to the end.
struct AnonPipe {
  HANDLE r = nullptr, w = nullptr;
  AnonPipe() { EXPECT_TRUE(CreatePipe(&r, &w, nullptr, 0)); }
  void CloseRead() { CloseHandle(r), r = nullptr; }
  void CloseWrite() { CloseHandle(w), w = nullptr; }
  ~AnonPipe() {
    if (r) CloseHandle(r);
    if (w) CloseHandle(w);
  }
};

bool Write(HANDLE h, const std::string& s) {
  DWORD put = 0;
  return WriteFile(h, s.data(), DWORD(s.size()), &put, nullptr) && put == s.size();
}

// Trims the buffer to the bytes that arrived, so a short read gives a short string; failure is
// told through 'ok', since an empty string alone does not show it.
std::string Read(HANDLE h, DWORD size, BOOL* ok) {
  std::string buf(size, '\0');
  DWORD got = 0;
  *ok = ReadFile(h, buf.data(), size, &got, nullptr);
  buf.resize(got);
  return buf;
}

TEST(AnonymousPipe, CarriesBytesAndBreaksAtTheWritersClose) {
  AnonPipe p;
  ASSERT_TRUE(Write(p.w, "abcdef"));
  DWORD read = 0, avail = 0;
  char peek[4];
  // With six bytes waiting and room for four, the peek copies "abcd" while 'avail' still counts
  // all six.
  ASSERT_TRUE(PeekNamedPipe(p.r, peek, sizeof peek, &read, &avail, nullptr));
  EXPECT_EQ(std::string(peek, read), "abcd");
  EXPECT_EQ(avail, 6u);
  BOOL ok;
  EXPECT_EQ(Read(p.r, 3, &ok), "abc");   // the peeked bytes are read again
  // Asking for 10 yields just "d", the last of the four peeked bytes; "ef" takes another read, so
  // a short read does not mean the end.
  EXPECT_EQ(Read(p.r, 10, &ok), "d");
  EXPECT_EQ(Read(p.r, 10, &ok), "ef");
  EXPECT_EQ(WaitForSingleObject(p.r, 0), WAIT_TIMEOUT);
  p.CloseWrite();
  EXPECT_EQ(WaitForSingleObject(p.r, 0), WAIT_OBJECT_0);
  Read(p.r, 10, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_FALSE(PeekNamedPipe(p.r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
}

TEST(AnonymousPipe, WritingWithoutAReaderFailsQuietly) {
  AnonPipe p;
  p.CloseRead();
  EXPECT_FALSE(Write(p.w, "lost"));   // no SIGPIPE ends the test
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
}

TEST(AnonymousPipe, ChildReadsAndWritesThroughPipeEnds) {
  AnonPipe toChild, fromChild;
  plat::SpawnOptions opt;
  opt.stdinFd = plat::HandleFd(toChild.r);
  opt.stdoutFd = plat::HandleFd(fromChild.w);
  ASSERT_GE(opt.stdinFd, 0);
  ASSERT_GE(opt.stdoutFd, 0);
  std::string helper = std::string(std::getenv("QEL_TEST_HELPERS")) + "/plat_helper_pipechild";
  HANDLE child = plat::Spawn({helper}, opt);
  ASSERT_NE(child, nullptr) << GetLastError();
  toChild.CloseRead();
  fromChild.CloseWrite();   // the child holds the only write end now

  ASSERT_TRUE(Write(toChild.w, "hello child"));
  BOOL ok;
  std::string got = Read(fromChild.r, 100, &ok);
  // The child answers with the length of what it read, 11 for "hello child", then the text.
  EXPECT_EQ(got, "11:hello child");
  toChild.CloseWrite();
  // The comma makes 'ok' the loop condition, so 'more' is appended after a successful read and the
  // first failure ends the loop.
  for (std::string more; (more = Read(fromChild.r, 100, &ok)), ok;) got += more;
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  ASSERT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
  DWORD code = 99;
  ASSERT_TRUE(plat::GetExitCode(child, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(child);
}

TEST(AnonymousPipe, InheritableEndReachesTheChildUnderItsNumber) {
  AnonPipe p;
  std::string helper = std::string(std::getenv("QEL_TEST_HELPERS")) + "/plat_helper_pipechild";
  int fd = plat::HandleFd(p.w);
  ASSERT_TRUE(SetHandleInformation(p.w, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
  HANDLE child = plat::Spawn({helper, "--write-fd=" + std::to_string(fd)});
  ASSERT_NE(child, nullptr);
  p.CloseWrite();
  std::string got;
  BOOL ok;
  for (std::string more; (more = Read(p.r, 100, &ok)), ok;) got += more;
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);   // the child's copy was the last write end
  EXPECT_EQ(got, "inherited " + std::to_string(fd));
  ASSERT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
  DWORD code = 99;
  ASSERT_TRUE(plat::GetExitCode(child, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(child);

  // Not inheritable again: a child started now does not hold the end open,
  // so closing ours breaks the pipe while the child still runs.
  AnonPipe q, childIn;
  ASSERT_TRUE(SetHandleInformation(q.w, HANDLE_FLAG_INHERIT, 0));
  plat::SpawnOptions opt;
  opt.stdinFd = plat::HandleFd(childIn.r);
  child = plat::Spawn({helper}, opt);
  ASSERT_NE(child, nullptr);
  q.CloseWrite();
  // The child drops its copies of non-inherited descriptors while it
  // executes the program, a moment after the spawn returns.
  DWORD avail = 0;
  // Waits up to 200 x 10 ms, about two seconds, for the peek to fail; the peek after the loop
  // tells a broken pipe from a wait that ran out.
  for (int i = 0; i < 200 && PeekNamedPipe(q.r, nullptr, 0, nullptr, &avail, nullptr); ++i) Sleep(10);
  EXPECT_FALSE(PeekNamedPipe(q.r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  // The child is still waiting on its open stdin, so the break above cannot come from its exit.
  EXPECT_EQ(WaitForSingleObject(child, 0), WAIT_TIMEOUT);
  childIn.CloseWrite();
  ASSERT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
  CloseHandle(child);
}

}  // namespace
