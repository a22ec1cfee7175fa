// The simulated event library: where handlers run, and what they see.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "sim/srl_scenario.h"

namespace {

struct Seen {
  std::atomic<int> calls{0};
  std::atomic<long> dev{0}, type{0}, len{0};
  std::thread::id thread;
  unsigned char first = 0;
};
Seen g_seen;

// sr_setparm takes the value by address.
int SetMode(long dev, int parm, long value) { return sr_setparm(dev, parm, &value); }

long Record() {
  g_seen.dev = sr_getevtdev(0);
  g_seen.type = sr_getevttype(0);
  g_seen.len = sr_getevtlen(0);
  g_seen.thread = std::this_thread::get_id();
  if (auto* p = static_cast<unsigned char*>(sr_getevtdatap(0))) g_seen.first = p[0];
  ++g_seen.calls;
  return 0;
}

class SimSrl : public ::testing::Test {
 protected:
  void SetUp() override {
    simsrl_reset();
    g_seen.calls = 0;
    g_seen.first = 0;
  }
  void TearDown() override { simsrl_reset(); }
};

TEST_F(SimSrl, ThreadModeRunsHandlersOnTheLibraryThread) {
  ASSERT_EQ(sr_enbhdlr(7, EV_ANYEVT, Record), 0);
  const unsigned char data[3] = {0x42, 1, 2};
  ASSERT_TRUE(simsrl_post(7, 0x81, data, 3));
  ASSERT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.dev, 7);
  EXPECT_EQ(g_seen.type, 0x81);
  EXPECT_EQ(g_seen.len, 3);
  EXPECT_EQ(g_seen.first, 0x42);
  EXPECT_NE(g_seen.thread, std::this_thread::get_id());
  EXPECT_EQ(sr_getevtdev(0), -1) << "no current event outside a handler";
}

TEST_F(SimSrl, PolledModeRunsHandlersOnlyInsideWaitevt) {
  ASSERT_EQ(SetMode(SRL_DEVICE, SR_MODEID, SR_POLLMODE), 0);
  ASSERT_EQ(sr_enbhdlr(EV_ANYDEV, 0x81, Record), 0);
  ASSERT_TRUE(simsrl_post(3, 0x81, nullptr, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(sr_waitevt(1000), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.thread, std::this_thread::get_id());
  EXPECT_EQ(sr_waitevt(20), -1) << "queue empty";
}

TEST_F(SimSrl, HandlersFilterByDeviceAndType) {
  ASSERT_EQ(sr_enbhdlr(5, 0x81, Record), 0);
  EXPECT_EQ(sr_enbhdlr(5, 0x81, Record), -1) << "same registration twice";
  EXPECT_EQ(simsrl_handler_count(5), 1);
  simsrl_post(5, 0x82, nullptr, 0);
  simsrl_post(6, 0x81, nullptr, 0);
  simsrl_post(5, 0x81, nullptr, 0);
  ASSERT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(simsrl_dispatched(), 3);
  EXPECT_EQ(sr_dishdlr(5, 0x81, Record), 0);
  EXPECT_EQ(sr_dishdlr(5, 0x81, Record), -1);
  EXPECT_EQ(simsrl_handler_count(5), 0);
}

TEST_F(SimSrl, ParametersOutsideTheModeAreRefused) {
  EXPECT_EQ(SetMode(1, SR_MODEID, SR_POLLMODE), -1);
  EXPECT_EQ(SetMode(SRL_DEVICE, 4, SR_POLLMODE), -1);
  EXPECT_EQ(SetMode(SRL_DEVICE, SR_MODEID, 9), -1);
  EXPECT_EQ(sr_setparm(SRL_DEVICE, SR_MODEID, nullptr), -1);
  EXPECT_FALSE(simsrl_post(1, 1, nullptr, 4));
}

TEST_F(SimSrl, DeviceAttributes) {
  simsrl_set_lasterr(9, 123);
  simsrl_set_name(9, "dxxxB1C1");
  EXPECT_EQ(ATDV_LASTERR(9), 123);
  EXPECT_STREQ(ATDV_NAMEP(9), "dxxxB1C1");
  EXPECT_STREQ(ATDV_NAMEP(10), "Invalid Device");
}

}  // namespace
