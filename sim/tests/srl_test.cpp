// The simulated event library: where handlers run, and what they see.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "vendor/voice.h"

#include "sim/board.h"
#include "sim/srl_scenario.h"
#include "tests/sim_test_support.h"

namespace {

using simtest::EventLog;
using simtest::SeenEvent;

// Posts events into the simulated event library, or rings a simulated line, and checks which
// handlers run, in what order and on which thread. The SimSrl tests register small handlers, post
// with simsrl_post, and wait with simsrl_drain in thread mode or sr_waitevt in polled mode before
// they read what the handlers left in globals. The SrlClient tests go through a whole board and
// read the EventLog instead. These globals outlive a test, so fixtures and tests clear what they
// depend on first.
struct Seen {
  std::atomic<int> calls{0};
  std::atomic<long> dev{0}, type{0}, len{0};
  std::thread::id thread;
  unsigned char first = 0;
};
// SetUp clears only calls and first; the other fields keep the last event's values until Record
// runs again, so check calls before trusting them.
Seen g_seen;

// sr_setparm takes the value by address.
int SetMode(long dev, int parm, long value) { return sr_setparm(dev, parm, &value); }

// Copies the current event out while it is still current, since on the library thread the test
// cannot ask for it afterwards. Returning 0 claims the event; returning 1, as Unclaimed does,
// leaves it for sr_waitevt.
long Record() {
  g_seen.dev = sr_getevtdev(0);
  g_seen.type = sr_getevttype(0);
  g_seen.len = sr_getevtlen(0);
  g_seen.thread = std::this_thread::get_id();
  if (auto* p = static_cast<unsigned char*>(sr_getevtdatap(0))) g_seen.first = p[0];
  // Counted last, so a test that sees the new count also sees the fields stored before it, even
  // thread and first, which are not atomic.
  ++g_seen.calls;
  return 0;
}

class SimSrl : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several tests leave a handler or polled mode behind, so each one leans on this reset to
    // start in thread mode with no registrations.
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
  // The handler runs on another thread, so the checks below must wait until the queue has been
  // worked off.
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
  // Gives a handler that wrongly ran on the library's thread time to show itself before the count
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_seen.calls, 0);
  // The wait returns 0 although Record claimed the event, so a claimed event still ends a wait in
  // polled mode.
  EXPECT_EQ(sr_waitevt(1000), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.thread, std::this_thread::get_id());
  EXPECT_EQ(sr_waitevt(20), -1) << "queue empty";
}

TEST_F(SimSrl, HandlersFilterByDeviceAndType) {
  ASSERT_EQ(sr_enbhdlr(5, 0x81, Record), 0);
  EXPECT_EQ(sr_enbhdlr(5, 0x81, Record), -1) << "same registration twice";
  EXPECT_EQ(simsrl_handler_count(5), 1);
  // Only the third of these posts matches both device and type: the first differs in type, the
  // second in device.
  simsrl_post(5, 0x82, nullptr, 0);
  simsrl_post(6, 0x81, nullptr, 0);
  simsrl_post(5, 0x81, nullptr, 0);
  ASSERT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(g_seen.calls, 1);
  // Counts events, not handler calls: the two that no handler matched are included.
  EXPECT_EQ(simsrl_dispatched(), 3);
  EXPECT_EQ(sr_dishdlr(5, 0x81, Record), 0);
  EXPECT_EQ(sr_dishdlr(5, 0x81, Record), -1);
  EXPECT_EQ(simsrl_handler_count(5), 0);
}

std::vector<int> g_srlOrder;
template <int N>
long SrlMark() {
  // The comma expression makes the result 0, which claims the event; push_back itself returns
  // nothing.
  return g_srlOrder.push_back(N), 0;
}

// The groups run in their order whatever the order of registration, and
// other devices' handlers never run.
TEST_F(SimSrl, HandlersRunByDeviceAndTypeThenTheWiderOnes) {
  g_srlOrder.clear();
  // The mark is the expected place: 1 and 11 for device and type, 2 for the device with any type,
  // 3 for any device with the type, 4 for any of both. Mark 9 belongs to another device or type
  // and must never appear. It is registered three times, which is accepted because device or type
  // differs each time.
  const struct {
    long dev;
    unsigned long type;
    SRL_HANDLER fn;
  } handlers[] = {{EV_ANYDEV, EV_ANYEVT, SrlMark<4>}, {5, EV_ANYEVT, SrlMark<2>}, {6, 0x81, SrlMark<9>},
                  {EV_ANYDEV, 0x81, SrlMark<3>},      {5, 0x81, SrlMark<1>},      {5, 0x81, SrlMark<11>},
                  {6, EV_ANYEVT, SrlMark<9>},         {EV_ANYDEV, 0x82, SrlMark<9>}};
  for (const auto& h : handlers) ASSERT_EQ(sr_enbhdlr(h.dev, h.type, h.fn), 0);
  simsrl_post(5, 0x81, nullptr, 0);
  ASSERT_TRUE(simsrl_drain(5000));
  // 11 follows 1 because handlers of the same group keep their order of registration.
  EXPECT_EQ(g_srlOrder, (std::vector<int>{1, 11, 2, 3, 4}));
  for (const auto& h : handlers) EXPECT_EQ(sr_dishdlr(h.dev, h.type, h.fn), 0);
  EXPECT_EQ(simsrl_handler_count(5), 0);
}

TEST_F(SimSrl, ParametersOutsideTheModeAreRefused) {
  // Each call here breaks one thing only: the device, the parameter, the mode value, then the
  // address.
  EXPECT_EQ(SetMode(1, SR_MODEID, SR_POLLMODE), -1);
  EXPECT_EQ(SetMode(SRL_DEVICE, 4, SR_POLLMODE), -1);
  EXPECT_EQ(SetMode(SRL_DEVICE, SR_MODEID, 9), -1);
  EXPECT_EQ(sr_setparm(SRL_DEVICE, SR_MODEID, nullptr), -1);
  // A null pointer is refused because the length is 4; other tests post null with length 0 and
  // succeed.
  EXPECT_FALSE(simsrl_post(1, 1, nullptr, 4));
}

TEST_F(SimSrl, DeviceAttributes) {
  simsrl_set_lasterr(9, 123);
  simsrl_set_name(9, "dxxxB1C1");
  EXPECT_EQ(ATDV_LASTERR(9), 123);
  EXPECT_STREQ(ATDV_NAMEP(9), "dxxxB1C1");
  EXPECT_STREQ(ATDV_NAMEP(10), "Invalid Device");
}

// Handlers that change the registrations while an event is being handled.
struct Reentrant {
  static long DisablesSecond();
  static long Second();
  static long EnablesThird();
  static long Third();
  // Static because a handler is a plain function without an object, and atomic because the
  // handlers run on the library's thread while the test reads the counts.
  static std::atomic<int> second, third;
};
std::atomic<int> Reentrant::second{0}, Reentrant::third{0};
long Reentrant::DisablesSecond() { return sr_dishdlr(5, EV_ANYEVT, Second), 0; }
long Reentrant::Second() { return ++second, 0; }
long Reentrant::EnablesThird() { return sr_enbhdlr(5, EV_ANYEVT, Third), 0; }
long Reentrant::Third() { return ++third, 0; }

TEST_F(SimSrl, HandlersChangedInsideAHandlerTakeEffectAtOnce) {
  Reentrant::second = Reentrant::third = 0;
  ASSERT_EQ(sr_enbhdlr(5, 0x81, Reentrant::DisablesSecond), 0);  // runs first: device and type
  ASSERT_EQ(sr_enbhdlr(5, EV_ANYEVT, Reentrant::Second), 0);
  ASSERT_EQ(sr_enbhdlr(5, 0x81, Reentrant::EnablesThird), 0);
  simsrl_post(5, 0x81, nullptr, 0);
  ASSERT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(Reentrant::second, 0) << "disabled before its turn";
  EXPECT_EQ(Reentrant::third, 0) << "enabled during the event: runs from the next one";
  // Type 0x82 passes by both handlers registered for 0x81, so EnablesThird does not run again.
  // Second is gone, which leaves Third as the only match and its count at 1.
  simsrl_post(5, 0x82, nullptr, 0);
  ASSERT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(Reentrant::third, 1);
  sr_dishdlr(5, 0x81, Reentrant::DisablesSecond);
  sr_dishdlr(5, 0x81, Reentrant::EnablesThird);
  sr_dishdlr(5, EV_ANYEVT, Reentrant::Third);
}

long Unclaimed() { return 1; }

TEST_F(SimSrl, EventsNoHandlerClaimsWaitForWaitevt) {
  // Thread mode: the handler runs on the queue's thread and leaves the event
  // to sr_waitevt, which makes it current on the waiting thread.
  ASSERT_EQ(sr_enbhdlr(8, EV_ANYEVT, Unclaimed), 0);
  const unsigned char data[2] = {7, 9};
  simsrl_post(8, 0xC010, data, 2);
  // Posted second, so it must also come out second: the waits below return device 8 and then
  // device 9.
  simsrl_post(9, 0x81, nullptr, 0);  // no handler at all
  ASSERT_EQ(sr_waitevt(5000), 0);
  EXPECT_EQ(sr_getevtdev(0), 8);
  EXPECT_EQ(sr_getevttype(0), 0xC010);
  ASSERT_EQ(sr_getevtlen(0), 2);
  EXPECT_EQ(static_cast<unsigned char*>(sr_getevtdatap(0))[1], 9);
  ASSERT_EQ(sr_waitevt(5000), 0);
  EXPECT_EQ(sr_getevtdev(0), 9);
  EXPECT_EQ(sr_waitevt(20), -1);
  sr_dishdlr(8, EV_ANYEVT, Unclaimed);
}

TEST_F(SimSrl, WaitevtExTakesTheEventsOfTheHandlesAsked) {
  ASSERT_EQ(SetMode(SRL_DEVICE, SR_MODEID, SR_POLLMODE), 0);
  simsrl_post(1, 0x81, nullptr, 0);
  simsrl_post(2, 0x82, nullptr, 0);
  // Device 3 never gets an event; the wait must return as soon as one of the handles has one, and
  // must pass over the older event of device 1.
  long handles[] = {2, 3};
  long which = -1;
  ASSERT_EQ(sr_waitevtEx(handles, 2, 1000, &which), 0);
  EXPECT_EQ(sr_getevtdev(0), 2);
  EXPECT_EQ(sr_waitevtEx(handles, 2, 20, &which), -1) << "the event of device 1 is not theirs";
  EXPECT_EQ(sr_waitevt(1000), 0);
  EXPECT_EQ(sr_getevtdev(0), 1);
}

// The acceptance path of a plain client of the event library: a ring sent
// with simctl reaches the handler on the library's thread, or in polled
// mode inside sr_waitevt on the caller's thread.
class SrlClient : public simtest::BoardTest {
 protected:
  // The board must run before the control socket and the channel can be opened. The log is shared
  // by the whole process, so it is emptied before a handler is registered.
  void SetUp() override {
    BoardTest::SetUp();
    ASSERT_EQ(simboard::StartControl(simtest::ControlName()), "");
    EventLog::Get().Clear();
    h = dx_open("dxxxB1C1", 0);
    ASSERT_GE(h, 0);
  }
  void TearDown() override {
    // The registration is removed while the handle is still open, and the rest is undone in the
    // reverse order of SetUp.
    sr_dishdlr(h, TDX_CST, EventLog::Handler);
    dx_close(static_cast<int>(h));
    simboard::StopControl();
    BoardTest::TearDown();
  }
  // Rings line 1 through simctl; the reply must be "ok".
  void RingWithSimctl() {
    std::string out;
    // A failed ASSERT only leaves this helper, not the test that called it; the test then fails at
    // its own wait for the ring.
    ASSERT_EQ(simtest::RunSimctl({"ring", "1", "ani=5551234", "dnis=100"}, &out), 0) << out;
    EXPECT_EQ(out, "ok\n");
  }
  long h = -1;
};

TEST_F(SrlClient, RingArrivesOnTheLibraryThreadInCallbackMode) {
  ASSERT_EQ(sr_enbhdlr(h, TDX_CST, EventLog::Handler), 0);
  RingWithSimctl();
  SeenEvent ring;
  ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_CST, &ring));
  EXPECT_EQ(ring.CstEvent(), DE_RINGS);
  EXPECT_NE(ring.thread, std::this_thread::get_id());
  unsigned char ani[32] = {};
  ASSERT_EQ(dx_gtcallid(static_cast<int>(h), ani), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(ani), "5551234");
  unsigned char dnis[32] = {};
  ASSERT_EQ(dx_gtextcallid(static_cast<int>(h), MCLASS_DDN, dnis), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(dnis), "100");
}

TEST_F(SrlClient, RingRunsTheHandlerOnlyInsideWaitevtInPolledMode) {
  ASSERT_EQ(SetMode(SRL_DEVICE, SR_MODEID, SR_POLLMODE), 0);
  ASSERT_EQ(sr_enbhdlr(h, TDX_CST, EventLog::Handler), 0);
  RingWithSimctl();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(EventLog::Get().All().empty()) << "nothing runs outside sr_waitevt";
  ASSERT_EQ(sr_waitevt(5000), 0);
  auto seen = EventLog::Get().All();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].CstEvent(), DE_RINGS);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
  EXPECT_EQ(sr_getevtdev(0), h) << "the event stays current after the wait";
}

TEST_F(SrlClient, EachCallRingsOnceAndTheMaskDecidesWhoHears) {
  ASSERT_EQ(sr_enbhdlr(h, TDX_CST, EventLog::Handler), 0);
  long deaf = dx_open("dxxxB1C1", 0);
  // Both handles are open on the same channel and share one handler and log, so Statuses tells
  // them apart by device. This mask names only DM_LCOFF and so leaves rings out.
  ASSERT_EQ(dx_setevtmsk(static_cast<int>(deaf), DM_LCOFF), 0);
  ASSERT_EQ(sr_enbhdlr(deaf, TDX_CST, EventLog::Handler), 0);
  // Ten times the fixture's scale, so that three ring cycles pass quickly in real time.
  simboard::SetTimeScale(200);
  ASSERT_EQ(simboard::Ring(1, {"5551234", "100", "", false, 0}), "");
  ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_CST));
  // Several ring cycles pass; the count rises, the event came once.
  ASSERT_TRUE(simtest::Eventually([&] { return ATDX_RINGCNT(static_cast<int>(h)) >= 3; }));
  EXPECT_EQ(EventLog::Get().Statuses(h), std::vector<uint16_t>{DE_RINGS});
  EXPECT_TRUE(EventLog::Get().Statuses(deaf).empty()) << "a handle masking rings out hears none";
  sr_dishdlr(deaf, TDX_CST, EventLog::Handler);
  dx_close(static_cast<int>(deaf));
}

TEST_F(SimSrl, UnknownHandlesAreInvalidDevices) {
  EXPECT_STREQ(ATDV_NAMEP(123456), "Invalid Device");
  EXPECT_STREQ(ATDV_ERRMSGP(123456), "Invalid Device");
  // Uses a handle no query has touched yet. The failed queries on 123456 have already stored an
  // error there, so asking that one would give EDX_BADDEV, as the last check shows, and not -1.
  EXPECT_EQ(ATDV_LASTERR(123457), -1);
  EXPECT_EQ(ATDX_STATE(123456), -1);
  EXPECT_EQ(ATDV_LASTERR(123456), EDX_BADDEV) << "the failed query leaves its error on the handle";
}

}  // namespace
