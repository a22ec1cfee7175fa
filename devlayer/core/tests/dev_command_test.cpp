// Device base: the open path with its automatic-open steps, commands through
// the state table, completions, reset, abort and events.
#include <thread>

#include "dev_support.h"

using namespace devtest;

namespace {

// Drives a fake device through the life of the device base: open, commands, completion handlers,
// reset, abort, close and technology events. OpenDev returns while the device is still opening,
// whereas after OpenIdle it is ready for commands. SetState plays the part of the technology
// reporting that something has ended. The results are then read from shared recorders: the monitor
// holds what the client saw, the manager the closed devices, the device its own calls, and
// LastError the last report. Posted work is handled only while the owner thread pumps messages, so
// a test has to pump before it looks for such results.
class DevCommands : public DevFixture {};

TEST_F(DevCommands, OpenWithoutAutoOpenReportsOneChangeOnOwnerThread) {
  FakeDev* dev = OpenDev(TECHTYPE_SimMedia, 1);
  ASSERT_NE(dev, nullptr);
  // Open returns before the device is usable. Idle arrives only through the pump, so these checks
  // must stand before PumpUntil.
  EXPECT_EQ(dev->GetState(), DEVSTATE_Opening);
  EXPECT_FALSE(dev->IsOpen());
  EXPECT_EQ(dev->GetResIndex(), 1);
  EXPECT_NE(dev->GetHiddenWindow(), 0u);
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  EXPECT_TRUE(dev->IsOpen());
  // Only the end of the open is reported; going into Opening is not a change the client sees.
  ASSERT_EQ(monitor.changes.size(), 1u);
  EXPECT_EQ(monitor.changes[0].from, DEVSTATE_Opening);
  EXPECT_EQ(monitor.changes[0].to, DEVSTATE_Idle);
  EXPECT_EQ(monitor.changes[0].thread, GetCurrentThreadId());
  EXPECT_EQ(monitor.lastFile, "fakedev.cpp");  // cut after the last backslash
}

TEST_F(DevCommands, TwoAutoOpenParametersGiveExactlyOneChangeAfterBothSets) {
  // Each pass has its own device index, 3 for synchronous and 2 for asynchronous sets, so the
  // second pass meets neither the profile entries nor the open device of the first.
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "asynchronous sets" : "synchronous sets");
    int index = async ? 2 : 3;
    ASSERT_TRUE(profile.SetDevAutoOpenInt(TECHTYPE_SimMedia, index, REGID_Techs, 77));
    ASSERT_TRUE(profile.SetDevAutoOpenStr(TECHTYPE_SimMedia, index, REGID_Devs, "abc"));
    // The monitor serves both passes. Without this the second pass would also count the change of
    // the first.
    monitor.changes.clear();
    FakeBehaviour b;
    b.setAsync = async;
    FakeDev* dev = OpenDev(TECHTYPE_SimMedia, index, b);
    ASSERT_NE(dev, nullptr);
    if (async) {
      // An asynchronous set holds back the next one: sets reaches 1, and grows to 2 only after
      // CompletePending has ended the first step. Meanwhile the client must see no change.
      for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(PumpUntil([&] { return dev->sets.size() == size_t(step + 1); }));
        EXPECT_TRUE(monitor.changes.empty());
        EXPECT_TRUE(dev->CompletePending(true));
      }
    }
    ASSERT_TRUE(PumpUntil([&] { return !monitor.changes.empty(); }));
    // Keeps pumping for a while, so that a surplus change still in the queue would show in the
    // count.
    PumpFor(50);
    ASSERT_EQ(monitor.changes.size(), 1u);
    EXPECT_EQ(monitor.changes[0].from, DEVSTATE_Opening);
    EXPECT_EQ(monitor.changes[0].to, DEVSTATE_Idle);
    EXPECT_EQ(monitor.changes[0].thread, GetCurrentThreadId());
    EXPECT_TRUE(monitor.completions.empty());  // the client saw none of the steps
    ASSERT_EQ(dev->sets.size(), 2u);
    // The fake records values as text, so the integer 77 appears as "77". The order is that in
    // which the profile entries were written.
    EXPECT_EQ(dev->sets[0], std::make_pair(REGID_Techs, std::string("77")));
    EXPECT_EQ(dev->sets[1], std::make_pair(REGID_Devs, std::string("abc")));
    EXPECT_TRUE(dev->IsOpen());
  }
}

TEST_F(DevCommands, FailedAutoOpenStepClosesTheDevice) {
  ASSERT_TRUE(profile.SetDevAutoOpenBool(TECHTYPE_SimMedia, 0, REGID_Techs, true));
  FakeBehaviour b;
  b.setFails = true;
  FakeDev* dev = OpenDev(TECHTYPE_SimMedia, 0, b);
  ASSERT_NE(dev, nullptr);
  // The open itself was accepted, so OpenDev gave a device. The failing step shows only in the
  // pump, where the client gets a single change, to Closed with success false, and never sees
  // Idle.
  ASSERT_TRUE(PumpUntil([&] { return manager.closed.size() == 1; }));
  ASSERT_EQ(monitor.changes.size(), 1u);
  EXPECT_EQ(monitor.changes[0].to, DEVSTATE_Closed);
  EXPECT_FALSE(monitor.changes[0].success);
  // Closing takes away the window but not the object, which can still be asked here.
  EXPECT_EQ(dev->GetHiddenWindow(), 0u);
}

TEST_F(DevCommands, OpenFailuresLeaveNoWindow) {
  FakeBehaviour b;
  b.openOk = false;
  EXPECT_EQ(OpenDev(TECHTYPE_SimMedia, 0, b), nullptr);
  EXPECT_EQ(LastError(), 42094);
  // A technology index outside the manager's range fails the translation.
  EXPECT_EQ(OpenDev(TECHTYPE_SimMedia, 9), nullptr);
}

TEST_F(DevCommands, OpenOfWrongResourceTypeIsRefused) {
  // Built by hand because its resource type has to contradict the Media of its technology. After
  // the refused open the test still owns the object and deletes it.
  auto* dev = new FakeDev(TECHTYPE_SimMedia, RESTYPE_Trunk);
  EXPECT_FALSE(dev->Open(0, &monitor));
  EXPECT_EQ(LastError(), 42002);
  EXPECT_NE(LastText().find("ResType=Media != GetRes()=Trunk (TechIndex=0)"), std::string::npos);
  delete dev;
}

TEST_F(DevCommands, TableDecidesWhichCommandsStart) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->PlayWithoutHandler());
  EXPECT_EQ(dev->GetState(), DEVSTATE_Playing);
  EXPECT_EQ(monitor.changes.size(), 1u);  // entering the transitional state calls nobody
  // Play is not allowed while playing: error 39 with the full names.
  EXPECT_FALSE(dev->PlayWithoutHandler());
  EXPECT_EQ(LastError(), 42039);
  EXPECT_NE(LastText().find("SimMedia0 COMMAND_Play() called from invalid state DEVSTATE_Playing"),
            std::string::npos);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Playing);
  // A transition that no row allows resets the device (error 111).
  EXPECT_TRUE(dev->SetState(DEVSTATE_Closing, true, __FILE__, __LINE__) == false);
  EXPECT_EQ(LastError(), 42111);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Resetting);
  EXPECT_EQ(dev->resets, 1);
  // The reset lasts until Idle is reported, and only then does the client hear of it, as one
  // change from Resetting.
  EXPECT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  EXPECT_EQ(monitor.changes.back().from, DEVSTATE_Resetting);
  EXPECT_EQ(monitor.changes.back().to, DEVSTATE_Idle);
}

TEST_F(DevCommands, CompletionHandlerRunsWhenItsStateArrives) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Play());
  // Not a move of the table: the device resets, the handler still waits for Idle.
  dev->SetState(DEVSTATE_Closing, true, __FILE__, __LINE__);
  EXPECT_EQ(LastError(), 42111);
  EXPECT_TRUE(dev->handlerResults.empty());
  // The handler waits for a state, not for a certain path to it. Idle reached through the reset
  // counts as well, and the false given here is handed on to it.
  EXPECT_TRUE(dev->SetState(DEVSTATE_Idle, false, __FILE__, __LINE__));
  ASSERT_EQ(dev->handlerResults.size(), 1u);
  EXPECT_FALSE(dev->handlerResults[0]);  // the success flag of the change
  ASSERT_TRUE(dev->Play());
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  ASSERT_TRUE(dev->Play());
  // Three plays were started but only two have ended, one through the reset and one normally. The
  // third handler is still waiting, so the count stays at 2.
  EXPECT_EQ(dev->handlerResults.size(), 2u);
}

TEST_F(DevCommands, SecondHandlerRefusedWhileFirstWaits) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->Play());
  // Reaching Idle runs the first handler and frees its place; otherwise arming the next one below
  // would be refused.
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  // Handler ran; arm one that waits for a state never reached.
  ASSERT_TRUE(dev->OnCommandEntry(COMMAND_Play, static_cast<DevCompletionFn>(&FakeDev::PlayDone),
                                  DEVSTATE_Unavailable));
  ASSERT_TRUE(dev->OnCommandExit(true));
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  // The state would allow Play here. The waiting handler alone blocks it, hence 42046 and not the
  // 42039 of a wrong state.
  EXPECT_FALSE(dev->Play());
  EXPECT_EQ(LastError(), 42046);
  EXPECT_NE(LastText().find("The previous command 'COMMAND_Play' has not reached its completion "
                            "state DEVSTATE_Unavailable."),
            std::string::npos);
}

TEST_F(DevCommands, FailedCommandRunsHandlerWithFalse) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // A failing command calls its handler at once, without any SetState. The device must end up in
  // Idle with COMMAND_NONE and no armed handler, or the next command could not start.
  EXPECT_FALSE(dev->Play(false));
  ASSERT_EQ(dev->handlerResults.size(), 1u);
  EXPECT_FALSE(dev->handlerResults[0]);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  EXPECT_EQ(dev->GetCommand(), COMMAND_NONE);
  EXPECT_TRUE(dev->PlayWithoutHandler());
}

TEST_F(DevCommands, ChangeReportedInsideCommandIsPostedAndCommandCannotFail) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // Idle is reported while the command is still running, so it is posted and the state stays
  // Playing until the pump runs. Since a change is already on its way, the later failure becomes
  // warning 42095 and the call returns true.
  EXPECT_TRUE(dev->PlayReportingThenFailing());
  EXPECT_EQ(probe->warnings, 1);
  EXPECT_EQ(LastError(), 42095);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Playing);
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(monitor.changes.back().from, DEVSTATE_Playing);
}

TEST_F(DevCommands, EntryChecksInOrder) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // Entering without leaving keeps the device inside the command, which the nested entry below
  // needs.
  ASSERT_TRUE(dev->OnCommandEntry(COMMAND_Play));
  EXPECT_FALSE(dev->OnCommandEntry(COMMAND_Play));
  EXPECT_EQ(LastError(), 42042);
  EXPECT_NE(LastText().find("Re-entrant command: COMMAND_Play() called inside COMMAND_Play()"),
            std::string::npos);
  ASSERT_TRUE(dev->OnCommandExit(true));
  // Entry and exit come in pairs; a second exit finds no command to end.
  EXPECT_FALSE(dev->OnCommandExit(true));
  EXPECT_EQ(LastError(), 42047);
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  bool ok = true;
  // The device is idle and no command is open, so only the calling thread can cause the refusal.
  // The join makes it right to read ok afterwards.
  std::thread([&] { ok = dev->PlayWithoutHandler(); }).join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), 42045);
}

TEST_F(DevCommands, StateChangeFromForeignThreadIsRefused) {
  // One automatic-open parameter serves as a witness: an entry in sets would show that the foreign
  // report had been accepted.
  ASSERT_TRUE(profile.SetDevAutoOpenInt(TECHTYPE_SimMedia, 0, REGID_Techs, 1));
  FakeBehaviour b;
  // Keeps the fake from reporting Idle by itself, so the test decides which thread ends the open.
  b.openReportsIdle = false;
  FakeDev* dev = OpenDev(TECHTYPE_SimMedia, 0, b);
  ASSERT_NE(dev, nullptr);
  // Not even the end of the open may be reported from another thread.
  bool ok = true;
  std::thread([&] { ok = dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }).join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), 42030);
  // Gives a step started by the refused report time to show itself.
  PumpFor(20);
  EXPECT_TRUE(dev->sets.empty());
  EXPECT_FALSE(dev->IsOpen());
  // The same report is accepted from the owner thread. Idle still needs the pump, because the
  // automatic-open set has to run first.
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  ASSERT_TRUE(dev->PlayWithoutHandler());
  // The rule also holds after the open, for the end of an ordinary command.
  std::thread([&] { ok = dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }).join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), 42030);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Playing);
}

TEST_F(DevCommands, ResetWhileResettingIsPending) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // Starts as true so that the false below proves Reset wrote it.
  bool pending = true;
  ASSERT_TRUE(dev->Reset(&pending));
  EXPECT_FALSE(pending);
  EXPECT_EQ(dev->GetState(), DEVSTATE_Resetting);
  // The second call succeeds but starts nothing: pending tells the caller that a reset is already
  // under way, resets stays at 1, and a single Idle ends it.
  ASSERT_TRUE(dev->Reset(&pending));
  EXPECT_TRUE(pending);
  EXPECT_EQ(dev->resets, 1);
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
}

TEST_F(DevCommands, AbortEitherAbortsTheOperationOrRunsTheCommand) {
  FakeBehaviour b;
  // Needed for the second half, where SetInt has to stay pending to give Abort an operation.
  b.setAsync = true;
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0, b);
  ASSERT_NE(dev, nullptr);
  // No abort command allowed in Idle.
  EXPECT_FALSE(dev->Abort());
  EXPECT_EQ(LastError(), 42039);
  ASSERT_TRUE(dev->PlayWithoutHandler());
  // With no operation pending, Abort runs as a command of the state table and moves Playing to
  // Aborting.
  ASSERT_TRUE(dev->Abort());
  EXPECT_EQ(dev->GetState(), DEVSTATE_Aborting);
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  // A pending operation is aborted through the abort function, if any.
  bool pending = false;
  ASSERT_TRUE(dev->SetInt(REGID_Techs, 5, &pending));
  ASSERT_TRUE(pending);
  EXPECT_TRUE(dev->InAsyncOperation());
  // The pending operation is looked at before the state table: the device is idle as above, yet
  // the error is 42098 and not 42039.
  EXPECT_FALSE(dev->Abort());
  EXPECT_EQ(LastError(), 42098);
  EXPECT_FALSE(dev->SetAbortFunction(nullptr));
  EXPECT_EQ(LastError(), 42097);
  ASSERT_TRUE(dev->AllowAbort());
  EXPECT_TRUE(dev->Abort());
  EXPECT_EQ(dev->aborts, 1);
  // Calling the abort function does not replace the completion. The operation still has to be
  // completed, here with false, before the device is free.
  EXPECT_TRUE(dev->CompletePending(false));
  EXPECT_FALSE(dev->InAsyncOperation());
}

TEST_F(DevCommands, CloseRunsTheCommandAndTheManagerGetsTheDevice) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // Saved now, because a closed device gives 0 for its window.
  HWND hwnd = dev->GetHiddenWindow();
  ASSERT_TRUE(dev->CloseCommand());
  // IsOpen turns false as soon as the close starts, while Closed itself comes later through the
  // pump.
  EXPECT_FALSE(dev->IsOpen());
  EXPECT_EQ(dev->GetState(), DEVSTATE_Closing);
  ASSERT_TRUE(PumpUntil([&] { return manager.closed.size() == 1; }));
  EXPECT_EQ(monitor.changes.back().to, DEVSTATE_Closed);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DevCommands, EventFromAnotherThreadIsHandledOnOwnerThread) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  bool posted = false;
  // On a foreign thread the event is only posted, so notified is still empty after the join, and
  // both recorders later show the owner thread.
  std::thread([&] { posted = CDev::StaticOnTechEvent(dev, TestEvent(5)); }).join();
  ASSERT_TRUE(posted);
  EXPECT_TRUE(dev->notified.empty());
  ASSERT_TRUE(PumpUntil([&] { return !dev->notified.empty(); }));
  EXPECT_EQ(dev->notified[0], std::make_pair(5, GetCurrentThreadId()));
  ASSERT_EQ(monitor.events.size(), 1u);
  EXPECT_EQ(monitor.events[0], std::make_pair(5, GetCurrentThreadId()));
}

TEST_F(DevCommands, EventDuringCommandWaitsForItsEnd) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(dev->OnCommandEntry(COMMAND_Play));
  // This call is made on the owner thread, yet the event is put off because a command is open. It
  // is handled in the pump after the exit.
  ASSERT_TRUE(dev->OnTechEvent(TestEvent(9)));
  EXPECT_TRUE(dev->notified.empty());
  ASSERT_TRUE(dev->OnCommandExit(true));
  ASSERT_TRUE(PumpUntil([&] { return !dev->notified.empty(); }));
  EXPECT_EQ(dev->notified[0].first, 9);
}

TEST_F(DevCommands, DevCommandOtherThanUnlistenIsRefused) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // Device 0 is open, so the command value alone is the reason for the refusal.
  EXPECT_FALSE(CDev::SendDevCmd(TECHTYPE_SimMedia, 0, static_cast<DEVCMD>(7), 0, 0, 0));
  EXPECT_EQ(LastError(), 42110);
  EXPECT_FALSE(CDev::SendDevCmd(TECHTYPE_SimMedia, 3, DEVCMD_UnListen, 0, 0, 0));  // not open
}

TEST_F(DevCommands, QueriesOfAClosedDeviceFail) {
  FakeDev dev(TECHTYPE_SimMedia, RESTYPE_Media);
  DEVSTATE state;
  DEVSUBSTATE sub;
  bool pending = false;
  // The error numbers tell the entry points apart, except that PostResMsg and SetResTimer share
  // 42035.
  struct Case {
    std::function<bool()> call;
    int error;
  } cases[] = {
      {[&] { return dev.GetState(&state); }, 42024},
      {[&] { return dev.GetSubState(&sub); }, 42025},
      {[&] { return dev.Reset(&pending); }, 42026},
      {[&] { return dev.PostResMsg(0, 0, 0); }, 42035},
      {[&] { return dev.SetResTimer(0, 10); }, 42035},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(c.call());
    EXPECT_EQ(LastError(), c.error);
  }
  // These two forms have no way to report failure through a bool, so they answer with a neutral
  // value.
  EXPECT_EQ(dev.GetTechIndex(), -1);
  EXPECT_EQ(dev.GetSubState(), DEVSUBSTATE_None);
}

}  // namespace
