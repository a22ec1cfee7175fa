// Mailslots: sizes known before reading, message counts, timeouts, limits
// and senders of another user.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/mailslot.h"
#include "platform/pipe.h"
#include "platform/sync.h"
#include "temp_windir.h"
#include "testing/waits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The extra directory level in this name is what the first test expects to be refused; the tests
// that need a working slot use flat names of their own.
constexpr const char* kName = R"(\\.\mailslot\qel\test-slot)";

// The helpers are static and keep no state, so each test owns its handles and closes them itself.
class MailslotTest : public TempWindirTest {
 protected:
  static HANDLE Writer(const char* name = kName) {
    return CreateFile(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // True only when the whole message was accepted. An empty message also counts as sent, since put
  // and the size are then both 0.
  static bool Send(HANDLE w, const std::string& s) {
    DWORD put = 0;
    return WriteFile(w, s.data(), DWORD(s.size()), &put, nullptr) && put == s.size();
  }
  // Gives the size of the next message and stores in count how many wait. An empty slot gives
  // MAILSLOT_NO_MESSAGE, which differs from the 0 of a waiting empty message.
  static DWORD NextSize(HANDLE slot, DWORD* count) {
    DWORD next = 0;
    EXPECT_TRUE(GetMailslotInfo(slot, nullptr, &next, count, nullptr));
    return next;
  }
};

TEST_F(MailslotTest, ReaderLearnsEachSizeBeforeReading) {
  // A name with a path below the mailslot root is refused: no name may
  // reach outside the mailslot directory.
  EXPECT_EQ(CreateMailslot(kName, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  const char* name = R"(\\.\mailslot\qel-test-slot)";
  HANDLE slot = CreateMailslot(name, 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE) << GetLastError();
  // Starts at 99 so that the 0 expected below must have been written by the call.
  DWORD count = 99;
  EXPECT_EQ(NextSize(slot, &count), MAILSLOT_NO_MESSAGE);
  EXPECT_EQ(count, 0u);

  // The 0 shows that an empty message is queued and counted like the others. Message i is filled
  // with the letter 'a' + i, so the 17 bytes at index 2 are all 'c' and a mix-up of messages would
  // show.
  const std::vector<std::size_t> sizes = {1, 0, 17, 424, 4096, 32768, 60000};
  HANDLE w = Writer(name);
  ASSERT_NE(w, INVALID_HANDLE_VALUE) << GetLastError();
  for (std::size_t i = 0; i < sizes.size(); ++i) ASSERT_TRUE(Send(w, std::string(sizes[i], char('a' + i))));

  // Sizes and counts are checked before each read: at i = 2 the next size is 17 and 7 - 2 = 5
  // messages wait.
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(NextSize(slot, &count), sizes[i]);
    EXPECT_EQ(count, sizes.size() - i);
    std::string buf(sizes[i] + 1, '\0');
    DWORD got = 0;
    // Sizes 0 and 1 are left out: for 0 the subtraction below would wrap around, and for 1 it
    // would leave a buffer of no bytes.
    if (sizes[i] > 1) {   // too small a buffer keeps the message
      EXPECT_FALSE(ReadFile(slot, buf.data(), DWORD(sizes[i] - 1), &got, nullptr));
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    // A buffer of exactly the message's size is enough, and after a refused read this must still
    // give the same message in full.
    ASSERT_TRUE(ReadFile(slot, buf.data(), DWORD(sizes[i]), &got, nullptr));
    EXPECT_EQ(got, sizes[i]);
    EXPECT_EQ(buf.substr(0, got), std::string(sizes[i], char('a' + i)));
  }
  EXPECT_EQ(NextSize(slot, &count), MAILSLOT_NO_MESSAGE);
  CloseHandle(w);
  CloseHandle(slot);
}

// A slot nobody reads holds a bounded queue, however often it is asked how
// many wait; the socket's own limit holds the writer back, and every message
// it sent is read afterwards, in order.
TEST_F(MailslotTest, AnUnreadSlotHoldsABoundedQueue) {
  const char* name = R"(\\.\mailslot\qel-flood)";
  HANDLE slot = CreateMailslot(name, 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  HANDLE w = Writer(name);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  int fd = plat::HandleFd(w);
  // Without O_NONBLOCK the send that finds no room would block, and the test, which is also the
  // only reader, would hang. The flags already set are kept.
  ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
  int sent = 0;
  // Each round sends until a send is refused, then asks for the count. Asking must not let the
  // queue grow past its bound, even when repeated after every refill. A refused number is tried
  // again in the next round, so the accepted ones stay consecutive.
  for (int round = 0; round < 8; ++round) {
    while (Send(w, std::to_string(sent))) ++sent;
    DWORD count = 0;
    NextSize(slot, &count);
    EXPECT_LE(count, kMailslotQueued) << "round " << round;
  }
  // More messages were accepted than the queue may hold, so the bound checked above was really put
  // under pressure.
  EXPECT_GT(sent, int(kMailslotQueued));
  char buf[32];
  for (int i = 0; i < sent; ++i) {
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(slot, buf, sizeof buf, &got, nullptr)) << i;
    ASSERT_EQ(std::string(buf, got), std::to_string(i));
  }
  CloseHandle(w);
  CloseHandle(slot);
}

TEST_F(MailslotTest, TimeoutsLimitsAndNames) {
  const char* name = R"(\\.\mailslot\qel-limits)";
  // Messages may have at most 10 bytes, and a read waits 30 milliseconds for one.
  HANDLE slot = CreateMailslot(name, 10, 30, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateMailslot(name, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Writer(R"(\\.\mailslot\qel-nobody)"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  char buf[64];
  DWORD got = 0;
  // Nothing was sent yet, so the read gives up after the slot's own timeout.
  EXPECT_FALSE(ReadFile(slot, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(slot, 0), WAIT_TIMEOUT);

  // The star in place of the dot is the form that addresses a whole domain; it must reach the
  // local slot too.
  HANDLE w = Writer(R"(\\*\mailslot\qel-limits)");
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // At 11 bytes this is one over the limit of 10, yet the send succeeds: the writer isn't told of
  // the drop. The next message has exactly 10 bytes and is kept.
  ASSERT_TRUE(Send(w, "eleven char"));   // over the maximum: dropped
  ASSERT_TRUE(Send(w, "ten chars!"));
  EXPECT_EQ(WaitForSingleObject(slot, 1000), WAIT_OBJECT_0);
  DWORD count = 0, max = 0, timeout = 0;
  ASSERT_TRUE(GetMailslotInfo(slot, &max, nullptr, &count, &timeout));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(max, 10u);
  EXPECT_EQ(timeout, 30u);
  ASSERT_TRUE(ReadFile(slot, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "ten chars!");
  EXPECT_FALSE(ReadFile(w, buf, sizeof buf, &got, nullptr));   // writers only write
  CloseHandle(w);
  CloseHandle(slot);
  HANDLE again = CreateMailslot(name, 0, MAILSLOT_WAIT_FOREVER, nullptr);   // the name is free again
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(MailslotTest, MessagesOfAnotherUserAreDropped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  const char* name = R"(\\.\mailslot\qel-guarded)";
  HANDLE slot = CreateMailslot(name, 0, 0, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  qeltest::Child child(fork());
  if (child.pid() == 0) {
    // Open the modes so only the credential check stands in the way.
    std::string run = root_ + "/run";
    for (const std::string& d : {root_, run, run + "/mailslot"}) chmod(d.c_str(), 0755);
    chmod((run + "/mailslot/qel-guarded").c_str(), 0777);
    // The group has to change first, because after setuid the process no longer has the right to
    // change it. Exit code 3 means the switch failed, 4 that opening or sending did.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    HANDLE w = Writer(name);
    _exit(w != INVALID_HANDLE_VALUE && Send(w, "intruder") ? 0 : 4);
  }
  // Exit code 0 means the stranger's send succeeded on its side, so the message is dropped at the
  // slot. It was also sent before the friend's message.
  ASSERT_EQ(child.ExitCode("the stranger's send"), 0);
  HANDLE w = Writer(name);
  ASSERT_TRUE(Send(w, "friend"));
  DWORD count = 0;
  // The size is that of "friend"; "intruder" would give 8 and a count of 2.
  EXPECT_EQ(NextSize(slot, &count), 6u);
  EXPECT_EQ(count, 1u);
  CloseHandle(w);
  CloseHandle(slot);
}

}  // namespace
