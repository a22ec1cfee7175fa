// Device base: the hidden window, resource and technology messages, timers.
#include <thread>

#include "dev_support.h"

using namespace devtest;

namespace {

// Starts each test with SimMedia device 0 open and Idle. The manager owns the device, so a test
// that deletes it must also take it out of manager.open.
class DevWindow : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    dev = OpenIdle(TECHTYPE_SimMedia, 0);
    ASSERT_NE(dev, nullptr);
  }
  FakeDev* dev = nullptr;
};

TEST_F(DevWindow, WindowHasTheLayersClassAndTitle) {
  char text[64] = {};
  // GetClassName returns the number of characters copied and 0 on failure, so the text is compared
  // only after a successful call.
  ASSERT_GT(GetClassName(dev->GetHiddenWindow(), text, sizeof text), 0);
  EXPECT_STREQ(text, "VUXDEVHIDDEN_ClassName");
  ASSERT_GT(GetWindowText(dev->GetHiddenWindow(), text, sizeof text), 0);
  EXPECT_STREQ(text, "VUXDEVHIDDEN_WindowName");
}

TEST_F(DevWindow, ResourceMessagesReachHookAndWindowProc) {
  ASSERT_TRUE(dev->PostResMsg(255, 7, 0));
  bool posted = false;
  // The join puts the second message in the queue before pumping starts, which fixes the order
  // checked below. It also shows that posting works from a thread that does not own the window.
  std::thread([&] { posted = dev->PostTechMsg(0, 0, 0); }).join();
  ASSERT_TRUE(posted);
  ASSERT_TRUE(PumpUntil([&] { return dev->windowMsgs.size() == 2; }));
  ASSERT_EQ(dev->resMsgs.size(), 1u);
  EXPECT_EQ(dev->resMsgs[0], std::make_pair(255, 7));
  EXPECT_EQ(dev->windowMsgs[0], ResMsgNumber(255));
  EXPECT_EQ(dev->windowMsgs[1], TechMsgNumber(0));
  // With 256 consecutive numbers per family, resource messages run from 0x464 to 0x563 and
  // technology messages from 0x564 to 0x663, side by side without overlap.
  EXPECT_EQ(ResMsgNumber(0), 0x464u);
  EXPECT_EQ(TechMsgNumber(255), 0x663u);
}

TEST_F(DevWindow, ResTimerTicksUntilKilledAndCannotBeSetTwice) {
  ASSERT_TRUE(dev->SetResTimer(3, 10));
  // A running timer number is refused instead of being restarted; it has to be killed first.
  EXPECT_FALSE(dev->SetResTimer(3, 10));
  EXPECT_EQ(LastError(), 42075);
  EXPECT_NE(LastText().find("SetXxxTimer(3), already set"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return dev->resTicks.size() >= 2; }));
  EXPECT_EQ(dev->resTicks[0], 3);
  ASSERT_TRUE(dev->KillResTimer(3));
  // Counted right after the kill with no pumping in between, so a tick still in the queue would
  // show up as an increase. The 60 ms that follow cover six periods.
  size_t ticks = dev->resTicks.size();
  PumpFor(60);
  EXPECT_EQ(dev->resTicks.size(), ticks);
}

TEST_F(DevWindow, StaleTickOfAnEarlierSettingIsDropped) {
  // First setting uses id 0xFF03, the next one 0xFF13.
  ASSERT_TRUE(dev->SetResTimer(3, 100000));
  // The period of 100 seconds keeps the real timer silent during the test, so only the ticks
  // posted by hand below can arrive. Setting the timer again moves its id on by 0x10, which tells
  // the two settings apart.
  ASSERT_TRUE(dev->KillResTimer(3));
  ASSERT_TRUE(dev->SetResTimer(3, 100000));
  HWND hwnd = dev->GetHiddenWindow();
  ASSERT_TRUE(PostMessage(hwnd, WM_TIMER, 0xFF03, 0));  // a tick queued before the kill
  ASSERT_TRUE(PostMessage(hwnd, WM_TIMER, 0xFF13, 0));  // a tick of the current setting
  PumpFor(30);
  // Two ticks were posted and one arrived: the id of the killed setting was ignored.
  ASSERT_EQ(dev->resTicks.size(), 1u);
  EXPECT_EQ(dev->resTicks[0], 3);
  // Ids outside the device's range go to the window procedure.
  ASSERT_TRUE(PostMessage(hwnd, WM_TIMER, 0x10, 0));
  PumpFor(30);
  EXPECT_EQ(dev->windowMsgs.back(), WM_TIMER);
  EXPECT_TRUE(dev->KillResTimer(3));
}

TEST_F(DevWindow, TechTimersAreSeparateFromResTimers) {
  ASSERT_TRUE(dev->SetResTimer(2, 10));
  ASSERT_TRUE(dev->SetTechTimer(2, 10));
  // Both families use number 2 at the same time, and each hook must see its own tick.
  ASSERT_TRUE(PumpUntil([&] { return !dev->techTicks.empty() && !dev->resTicks.empty(); }));
  EXPECT_EQ(dev->techTicks[0], 2);
  EXPECT_EQ(dev->resTicks[0], 2);
  EXPECT_TRUE(dev->KillTechTimer(2));
  EXPECT_TRUE(dev->KillResTimer(2));
}

// Number 8 is the first one refused in either family. The error number names the family: 42077 for
// resource timers, 42078 for technology timers.
TEST_F(DevWindow, TimerNumbersOutOfRangeAreRefused) {
  struct Case {
    std::function<bool()> call;
    int error;
  } cases[] = {
      {[&] { return dev->SetTechTimer(8, 10); }, 42078},
      {[&] { return dev->SetTechTimer(255, 10); }, 42078},
      {[&] { return dev->SetResTimer(8, 10); }, 42077},
      {[&] { return dev->KillResTimer(8); }, 42077},
      {[&] { return dev->KillTechTimer(200); }, 42078},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(c.call());
    EXPECT_EQ(LastError(), c.error);
  }
  // The refused kill touched nothing: timer 0 of the other family still runs.
  ASSERT_TRUE(dev->SetTechTimer(0, 10));
  // If the families were numbered one after the other, resource timer 8 would be technology timer
  // 0. The refused kill must not reach it.
  EXPECT_FALSE(dev->KillResTimer(8 + 0));
  ASSERT_TRUE(PumpUntil([&] { return !dev->techTicks.empty(); }));
  EXPECT_TRUE(dev->KillTechTimer(0));
}

TEST_F(DevWindow, CompletionPostedFromAnotherThreadArrivesOnOwnerThread) {
  FakeBehaviour b;
  b.setAsync = true;
  dev->behaviour = b;
  bool pending = false;
  ASSERT_TRUE(dev->SetInt(REGID_Techs, 1, &pending));
  ASSERT_TRUE(pending);
  bool refused = true;
  // Completing directly is refused on a foreign thread, and the set stays pending. Posting the
  // completion message, as done next, brings the result to the owner thread.
  std::thread([&] { refused = !dev->CompletePending(true); }).join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(LastError(), 42014);
  std::thread([&] { dev->PostToHiddenWindow(kMsgOperationComplete, 0, 1); }).join();
  ASSERT_TRUE(PumpUntil([&] { return !monitor.completions.empty(); }));
  EXPECT_TRUE(monitor.completions[0]);
}

TEST_F(DevWindow, QueuedRecordsDieWithTheWindow) {
  // An event queued behind the change to Closed is freed with the window
  // (the sanitizer build checks for leaks) and never delivered.
  ASSERT_TRUE(dev->CloseCommand());
  // Sent from another thread so that the event is queued rather than delivered inside the call.
  std::thread([&] { dev->OnTechEvent(TestEvent(1)); }).join();
  ASSERT_TRUE(PumpUntil([&] { return manager.closed.size() == 1; }));
  PumpFor(30);
  EXPECT_EQ(monitor.changes.back().to, DEVSTATE_Closed);
  EXPECT_TRUE(dev->notified.empty());
  // The device object still exists in manager.closed, but its window is gone, so the post fails.
  EXPECT_FALSE(dev->PostToHiddenWindow(kMsgOperationComplete, 0, 1));
  EXPECT_EQ(LastError(), 42035);
}

TEST_F(DevWindow, DeletedDeviceTakesItsWindowAndQueuedEvents) {
  // Kept aside because the device cannot be asked once it is deleted.
  HWND hwnd = dev->GetHiddenWindow();
  ASSERT_TRUE(dev->SetResTimer(0, 1));
  std::thread([&] { dev->OnTechEvent(TestEvent(1)); }).join();
  // The test deletes the device itself, so the manager must forget it or TearDown would delete it
  // a second time.
  manager.open.clear();
  delete dev;
  dev = nullptr;
  PumpFor(30);  // nothing may reach the freed device
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
