// Continuous speech processing of the voice channels: which channels have
// it, its parameters, and the stream of what a channel hears, handed over
// in blocks of the transfer buffer size while a play runs on the same
// channel.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "sim/board.h"
#include "tests/sim_test_support.h"
#include "vendor/csp.h"
#include "vendor/voice.h"

namespace {

using simtest::EventLog;

// The tests start a stream with Collect() as its callback, which files each block in the fixture's
// Received through g_received, while the test thread polls Blocks() until enough has come. Sizes
// follow from the format: 8-bit mu-law at 8 kHz is 8000 bytes a second, so byte counts stand for
// board time. A stream has to be stopped before g_received is cleared, because Collect() uses the
// pointer unchecked.
constexpr unsigned long kBargeIn = 0x2000021D;
constexpr unsigned long kTransferBytes = 0x30000005;
const DX_XPB kCspMulaw8{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};

// The lock guards bytes and blocks. stopAfter is atomic because the tests set it without the lock;
// at -1 it matches no block count, so Collect() lets the stream run.
struct Received {
  std::mutex lock;
  std::string bytes;
  std::vector<unsigned> blocks;
  std::atomic<int> stopAfter{-1};
};
// The callback is given only the channel, the buffer and the length, so it has to find the running
// test's record through a global.
Received* g_received = nullptr;

// The lock is still held when ec_stopch() is called from here, and std::mutex is not recursive, so
// the stop must not deliver another block on this same thread.
int Collect(int chdev, char* buffer, unsigned length) {
  std::lock_guard l(g_received->lock);
  g_received->bytes.append(buffer, length);
  g_received->blocks.push_back(length);
  // The callback may stop its own stream.
  if (static_cast<int>(g_received->blocks.size()) == g_received->stopAfter) ec_stopch(chdev, 3, 0);
  return static_cast<int>(length);
}

class Csp : public simtest::ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Configure("[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\nCsp=1,3\n");
    h = dx_open("dxxxB1C1", 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(sr_enbhdlr(h, EV_ANYEVT, EventLog::Handler), 0);
    g_received = &received;
  }
  void TearDown() override {
    ec_stopch(h, 3, 0);
    g_received = nullptr;
    ChannelTest::TearDown();
  }
  size_t Blocks() {
    std::lock_guard l(received.lock);
    return received.blocks.size();
  }
  Received received;
};

TEST_F(Csp, OnlyTheInventorysChannelsHaveIt) {
  // The value starts at -1 so that a read which succeeds without storing anything fails the check
  // for 1.
  int on = 1, value = -1;
  EXPECT_EQ(ec_setparm(h, kBargeIn, &on), 0);
  EXPECT_EQ(ec_getparm(h, kBargeIn, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ec_getparm(h, kTransferBytes, &value), 0);
  EXPECT_EQ(value, 16384) << "the default transfer buffer";
  const int other = dx_open("dxxxB1C2", 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(ec_setparm(other, kBargeIn, &on), -1);
  EXPECT_EQ(ATDV_LASTERR(other), EDX_NOSUPPORT);
  dx_close(other);
  // On a board of four channels, 5 lies past the end, 0 before the first, and x is no number.
  for (const char* bad : {"Csp=5", "Csp=0", "Csp=1,x"})
    EXPECT_NE(simboard::Configure(std::string("[Board1]\nKind=analog\nChannels=4\n") + bad + "\n"), "") << bad;
}

TEST_F(Csp, TheStreamRunsBesideAPlayInBlocksOfTheTransferSize) {
  // 800 bytes are 100 ms of sound.
  int block = 800;
  ASSERT_EQ(ec_setparm(h, kTransferBytes, &block), 0);
  ASSERT_EQ(simboard::Ring(1, {}), "");
  ASSERT_TRUE(simtest::Eventually([] { return simboard::Status().find("ringing") != std::string::npos; }));
  ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
  ASSERT_EQ(simboard::Source(1, "tone:700:2000"), "");
  DV_TPT stream{};
  stream.tp_type = IO_EOT;
  stream.tp_termno = DX_MAXTIME;
  // Maximum time counts in units of 100 ms, so this is over 6500 s and only ec_stopch() ends the
  // stream.
  stream.tp_length = 0xFFFF;
  EXPECT_EQ(ec_stream(h, &stream, const_cast<DX_XPB*>(&kCspMulaw8), &Collect, 0), -1) << "only asynchronous";
  ASSERT_EQ(ec_stream(h, &stream, const_cast<DX_XPB*>(&kCspMulaw8), &Collect, EV_ASYNC | 0x1000), 0);
  EXPECT_EQ(ec_stream(h, &stream, const_cast<DX_XPB*>(&kCspMulaw8), &Collect, EV_ASYNC), -1) << "one stream at a time";
  // A play on the same channel: full duplex.
  const int fd = dx_fileopen(simtest::WriteTemp("prompt.vox", std::string(4000, '\x7e')).c_str(), 0x8000, 0);
  DX_IOTT entry = simtest::FileEntry(fd);
  ASSERT_EQ(dx_playiottdata(h, &entry, nullptr, const_cast<DX_XPB*>(&kCspMulaw8), EV_ASYNC), 0);
  ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_PLAY));
  ASSERT_TRUE(simtest::Eventually([&] { return Blocks() >= 5; }));
  EXPECT_EQ(ec_stopch(h, 3, 0), 0);
  const size_t stopped = Blocks();
  {
    std::lock_guard l(received.lock);
    for (unsigned b : received.blocks) EXPECT_EQ(b, 800u);
    int loud = 0;
    // Mu-law codes are inverted: without the sign bit, silence is 0x7f and louder samples are
    // smaller. 0x2A and 0xAA both count as loud, while the prompt's own 0x7e does not, so the play
    // cannot pass for the caller's tone.
    for (unsigned char c : received.bytes) loud += (c & 0x7f) < 0x60;
    EXPECT_GT(loud, 1000) << "the caller's tone, not silence";
  }
  // The condition is never true, so this waits out the full time and gives a late block the chance
  // to show up.
  simboard::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Blocks(), stopped) << "nothing after the stop";
  dx_fileclose(fd);
}

TEST_F(Csp, TheCallbackMayStopItsStreamAndMaximumTimeEndsIt) {
  int block = 400;
  ASSERT_EQ(ec_setparm(h, kTransferBytes, &block), 0);
  received.stopAfter = 2;
  ASSERT_EQ(ec_stream(h, nullptr, const_cast<DX_XPB*>(&kCspMulaw8), &Collect, EV_ASYNC), 0);
  ASSERT_TRUE(simtest::Eventually([&] { return Blocks() >= 2; }));
  simboard::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Blocks(), 2u);
  received.stopAfter = -1;
  auto tenth = simtest::Tpt({{DX_MAXTIME, 1}});  // 100 ms: 800 bytes
  ASSERT_EQ(ec_stream(h, tenth.data(), const_cast<DX_XPB*>(&kCspMulaw8), &Collect, EV_ASYNC), 0);
  // The blocks of the first stream are still in the record: 2 from before plus 800 / 400 = 2 new
  // ones make 4.
  ASSERT_TRUE(simtest::Eventually([&] { return Blocks() >= 4; }));
  simboard::WaitUntil([] { return false; }, 300);
  std::lock_guard l(received.lock);
  EXPECT_EQ(received.bytes.size(), 800u + 800u);
}

}  // namespace
