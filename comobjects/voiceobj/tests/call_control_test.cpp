// The voice object on the simulated board: assignment with its paired voice
// channel, an incoming call answered, the waits with their time-outs, the
// caller's hang-up with and without HangupDefer, a line another process
// holds, design mode, frozen events, optional arguments, guards and the log.
#include "voice_board.h"

#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "sim/board.h"
#include "velim/devmonitor.h"
#include "velim/ovglobal.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <regex>

namespace voicetest {
namespace {

using Clock = std::chrono::steady_clock;

// The result is in whole milliseconds, so a wait of five seconds gives about 5000.
long Seconds(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class CallControl : public VoiceBoardTest {};

TEST_F(CallControl, TrunkAssignPairsTheVoiceChannelAndLogsUnderTheTrunksName) {
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  // -2 is neither a channel nor the -1 of an unassigned device, so a getter that writes nothing
  // cannot pass the checks below.
  LONG trunk = -2, media = -2;
  ASSERT_EQ(voice_->get_TrunkChannel(&trunk), S_OK);
  ASSERT_EQ(voice_->get_MediaChannel(&media), S_OK);
  EXPECT_EQ(trunk, 0);
  EXPECT_EQ(media, 0);   // the voice channel of line 1
  // Assigning the same line again changes nothing; -1 gives both back.
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK);
  ASSERT_EQ(voice_->TrunkAssign(-1), S_OK);
  ASSERT_EQ(voice_->get_TrunkChannel(&trunk), S_OK);
  ASSERT_EQ(voice_->get_MediaChannel(&media), S_OK);
  EXPECT_EQ(trunk, -1);
  EXPECT_EQ(media, -1);
  // The call that gives the trunk back is still logged under V[000], the name of the trunk held
  // when it began.
  EXPECT_TRUE(log_->WaitFor(" V[000] @m TrunkAssign TrunkChannel=-1"));
  // The object is built before it has a trunk, so this line carries V[i..] with two digits instead
  // of a channel number. It is older than the line just waited for, which is why the log is
  // searched without another wait. regex_match has to cover the whole line, from the time to the
  // library's name.
  std::regex line(R"([0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9]{2} P[0-9]{3}T[0-9]{3} V\[i[0-9]{2}\] Voice Object Built .* loaded from .*libvoiceobj\.so)");
  bool seen = false;
  for (const std::string& l : log_->Lines()) seen = seen || std::regex_match(l, line);
  EXPECT_TRUE(seen);
}

TEST_F(CallControl, AnIncomingCallIsAnsweredWithItsCallersNumber) {
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  // Marks the end of the events seen so far; Has looks from here on, so earlier events cannot
  // satisfy the checks.
  std::size_t from = sink_.seen.size();
  Answered(voice_.Get());
  EXPECT_TRUE(sink_.Has("IncomingCall()", from));
  EXPECT_TRUE(sink_.Has("TrunkStateChange(3,104)", from));
  com::Bstr ani, dnis;
  ASSERT_EQ(voice_->get_ANI(ani.Put()), S_OK);
  ASSERT_EQ(voice_->get_DNIS(dnis.Put()), S_OK);
  EXPECT_EQ(ani.Utf8(), "5551234");
  EXPECT_EQ(dnis.Utf8(), "100");
  // Waiting for a call on a connected trunk is refused.
  EXPECT_EQ(voice_->WaitForIncomingCall(com::Variant::I4(1)), ObjectError(20025));
  // The state is tested before the wait starts, so this is the state error and not a time-out
  // after the one second given above.
  EXPECT_EQ(LastErrorText(), "Trunk state is Connected, must be Idle to wait for Incoming Calls.");
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(CallControl, WaitForIncomingCallTimesOutWithAPopUpAndNoTimerLeft) {
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  ASSERT_EQ(voice_->put_ErrorPopup(VARIANT_TRUE), S_OK);
  auto start = Clock::now();
  // The low word 0x4E45 is 20037, the CSE_TIMEOUT number that the pop-up text shows below.
  EXPECT_EQ(voice_->WaitForIncomingCall(com::Variant::I4(5)), static_cast<HRESULT>(0x80044E45));
  long ms = Seconds(start);
  // The limit of 5 s runs in real time whatever the board's pace. The bounds let the wait end 100
  // ms early, or up to 4 s late on a loaded host.
  EXPECT_GE(ms, 4900);
  EXPECT_LT(ms, 9000);
  EXPECT_EQ(LastErrorText(), "WaitForIncomingCall timed out.");
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_NE(popups_[0].find("Voice Object Error Popup: Halvern Velim(TM) Voice Object\n"), std::string::npos);
  EXPECT_NE(popups_[0].find(" Error CSE_TIMEOUT (20037) WaitForIncomingCall timed out. "), std::string::npos);
  HWND window = FindWindow("VoiceObjHiddenWindowClass", "HalvernVoiceObjHiddenWindow");
  // Without a real window the KillTimer check below would prove nothing, so the test stops here if
  // none is found.
  ASSERT_NE(window, 0u);
  // KillTimer returns false when the window has no timer with this id, which shows that the
  // timed-out wait left none behind.
  EXPECT_FALSE(KillTimer(window, 0x000B0BED));
}

TEST_F(CallControl, AHangUpDuringAWaitIsARuntimeErrorWithoutPopUp) {
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  Answered(voice_.Get());
  ASSERT_EQ(voice_->put_ErrorPopup(VARIANT_TRUE), S_OK);
  std::size_t from = sink_.seen.size();
  // The hang-up is scheduled, not immediate, so it arrives while WaitForHangup below is already
  // waiting.
  ASSERT_EQ(simboard::RunScript("+300ms hangup 1"), "");
  // The low word 0x4E2A is 20010. The member fails with the hang-up error although the state it
  // waited for has come; the next test gets S_OK from the same wait with HangupDefer on.
  EXPECT_EQ(voice_->WaitForHangup(com::Variant::I4(10)), static_cast<HRESULT>(0x80044E2A));
  EXPECT_EQ(LastErrorText(), "Caller hangup");
  EXPECT_TRUE(PumpUntil([&] { return sink_.Has("CallerHangUp()", from); }));
  // ErrorPopup is on, so an empty list means that this error is kept from the pop-up, unlike the
  // time-out in the test before.
  EXPECT_TRUE(popups_.empty());
}

TEST_F(CallControl, WithHangupDeferTheHangUpWaitsUntilItIsSwitchedOff) {
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  Answered(voice_.Get());
  ASSERT_EQ(voice_->put_HangupDefer(VARIANT_TRUE), S_OK);
  std::size_t from = sink_.seen.size();
  ASSERT_EQ(simboard::RunScript("+300ms hangup 1"), "");
  EXPECT_EQ(voice_->WaitForHangup(com::Variant::I4(10)), S_OK) << LastErrorText();
  // Delivers whatever is queued first, so the missing event below means it was held back and not
  // merely still waiting in the queue.
  Pump();
  EXPECT_FALSE(sink_.Has("CallerHangUp()", from));
  // Switching the deferral off delivers the stored hang-up, so the property put itself returns the
  // hang-up error.
  EXPECT_EQ(voice_->put_HangupDefer(VARIANT_FALSE), static_cast<HRESULT>(0x80044E2A));
  EXPECT_TRUE(sink_.Has("CallerHangUp()", from));   // fired at once, inside the put
  // A second copy of the event, had one been posted as well, would arrive here and raise the count
  // below to 2.
  Pump();
  EXPECT_EQ(std::count(sink_.seen.begin() + static_cast<long>(from), sink_.seen.end(), "CallerHangUp()"), 1);
}

TEST_F(CallControl, ALineAnotherProcessHoldsIsAssignedElsewhere) {
  // The holder runs a board of its own; the line's lock is the machine's.
  const std::string board = Windir() + "/holder.ini";
  {
    FILE* f = std::fopen(board.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[Simulator]\nControl=off\nTimeScale=10\n[Board1]\nKind=analog\nChannels=4\n", f);
    std::fclose(f);
  }
  int in[2], out[2];
  // O_CLOEXEC keeps the test's own pipe ends out of the child. If the holder inherited in[1], its
  // standard input would never end and it would not let the line go.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  plat::SpawnOptions options;
  options.stdinFd = in[0];
  options.stdoutFd = out[1];
  options.extraEnv = {"QEL_SIMBOARD=" + board};
  HANDLE holder = plat::Spawn({std::string(getenv("QEL_TEST_HELPERS")) + "/voiceobj_line_holder"}, options);
  // The child has its own copies by now. With out[1] closed here, a holder that fails before
  // printing makes the read below return 0 instead of blocking for good.
  close(in[0]);
  close(out[1]);
  ASSERT_NE(holder, nullptr);
  char buf[8] = {};
  // Waits until the holder has the line, so the assignment below cannot get there first. The five
  // bytes leave the rest of the zeroed buffer as the terminator for the string comparison.
  ASSERT_EQ(read(out[0], buf, 5), 5);
  EXPECT_STREQ(buf, "held\n");

  EXPECT_EQ(voice_->TrunkAssign(0), static_cast<HRESULT>(0x80044E34));
  EXPECT_EQ(LastErrorText(), "Trunk channel 0 assigned elsewhere");
  // Starts at 0, the channel just refused, so the -1 below must have been written by the getter.
  LONG trunk = 0;
  ASSERT_EQ(voice_->get_TrunkChannel(&trunk), S_OK);
  EXPECT_EQ(trunk, -1);
  // Ends the holder's standard input, on which it releases its voice object and exits; the wait
  // below gives it up to 20 s.
  close(in[1]);
  WaitForSingleObject(holder, 20000);
  CloseHandle(holder);
  close(out[0]);
}

TEST_F(CallControl, InDesignModeAPropertyGetIsRefusedAndAMethodRuns) {
  simboardtest::DesignModeSite site;
  // A separate object takes the design-mode site, so the fixture's voice_ stays in run mode.
  com::ComPtr<IVoiceObj> fresh = Create();
  com::ComPtr<IOleObject> ole;
  ASSERT_EQ(fresh->QueryInterface(IID_IOleObject, ole.PutVoid()), S_OK);
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  LONG channel = 0;
  EXPECT_EQ(fresh->get_TrunkChannel(&channel), static_cast<HRESULT>(0x800A018A));
  EXPECT_EQ(fresh->LogWrite(com::Bstr(u"from design mode").Get()), S_OK);
  EXPECT_TRUE(log_->WaitFor("@L from design mode"));
  // Text reaches the log as it was written.
  EXPECT_EQ(fresh->LogWrite(com::Bstr(u"caf\u00e9").Get()), S_OK);
  EXPECT_TRUE(log_->WaitFor("@L caf\u00e9"));
  EXPECT_EQ(fresh->put_TrunkChannel(2), S_OK);   // only stored
  // The site is a local of this test, so the object lets go of it before it is destroyed.
  ole->SetClientSite(nullptr);
}

TEST_F(CallControl, WithEventsFrozenAPostedEventIsLoggedAndLost) {
  // With the runtime error off, TriggerHangup can return S_OK and the hang-up shows only as an
  // event. No trunk is assigned, and TriggerHangup does not ask for one.
  ASSERT_EQ(voice_->put_HangupIsRuntimeError(VARIANT_FALSE), S_OK);
  com::ComPtr<IOleControl> control;
  ASSERT_EQ(voice_->QueryInterface(IID_IOleControl, control.PutVoid()), S_OK);
  // Freezes are counted: two TRUE and one FALSE leave one in force, so events are still frozen
  // when the hang-up is triggered.
  control->FreezeEvents(TRUE);
  control->FreezeEvents(TRUE);
  control->FreezeEvents(FALSE);
  std::size_t from = sink_.seen.size();
  ASSERT_EQ(voice_->TriggerHangup(), S_OK) << LastErrorText();
  // The event is posted, not fired inside the call, so it has to be pumped before its absence
  // means anything.
  Pump();
  EXPECT_FALSE(sink_.Has("CallerHangUp()", from));
  EXPECT_TRUE(log_->WaitFor("WYX Voice Object: Cannot fire CallerHangUp, events frozen"));
  control->FreezeEvents(FALSE);
}

TEST_F(CallControl, AWrongOptionalArgumentUndoesTheMonitorRegistration) {
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  EXPECT_EQ(voice_->WaitForIncomingCall(com::Variant::Str(u"soon")), ObjectError(20001));
  EXPECT_EQ(LastErrorText(), "The value passed into an optional integer argument is not a integer.");
  // Starts as a non-null marker, so the nullptr below shows that the call wrote it and that no
  // monitor is left registered for this thread after the early failure.
  CDevMonitor* monitor = reinterpret_cast<CDevMonitor*>(1);
  ASSERT_TRUE(GetDevMonitorFromThread(&monitor));
  EXPECT_EQ(monitor, nullptr);
}

TEST_F(CallControl, GuardsRefuseWhatTheTrunkCannotDo) {
  com::Bstr name;
  // Without a trunk the property answers "Undefined" and succeeds, while the method
  // GetTrunkStateName below fails with 20005.
  ASSERT_EQ(voice_->get_TrunkStateName(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "Undefined");
  EXPECT_EQ(voice_->GetTrunkStateName(name.Put()), ObjectError(20005));
  EXPECT_EQ(LastErrorText(), "No trunk assigned.");
  EXPECT_EQ(voice_->AnswerCall(), ObjectError(20005));
  ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  EXPECT_EQ(voice_->TrunkTransfer(com::Bstr(u"200").Get()), ObjectError(20025));
  EXPECT_EQ(LastErrorText(), "Trunk state is Idle, must be connected to transfer.");
  EXPECT_EQ(voice_->AbortTrunk(), S_OK);   // nothing in progress
  // The refusal does not depend on the trunk's state: the hand-off members make no trunk check.
  EXPECT_EQ(voice_->CTMediaWaitForGroupReturn(), ObjectError(20034));
  EXPECT_EQ(voice_->put_GlareDetected(VARIANT_TRUE), static_cast<HRESULT>(0x800A017F));
}

TEST_F(CallControl, SaveLogFileAsksTheServerAndGivesItsAnswer) {
  ASSERT_EQ(voice_->SaveLogFile(com::Bstr(u"/tmp/voice.log").Get(), VARIANT_FALSE), S_OK) << LastErrorText();
  EXPECT_TRUE(log_->WaitFor("SLN /tmp/voice.log"));
  // The path goes in as UTF-16 and is expected in the log as UTF-8, so the accented letter checks
  // the conversion on the way.
  ASSERT_EQ(voice_->SaveLogFile(com::Bstr(u"/tmp/caf\u00e9.log").Get(), VARIANT_FALSE), S_OK) << LastErrorText();
  EXPECT_TRUE(log_->WaitFor("SLN /tmp/caf\u00e9.log"));
  EXPECT_EQ(voice_->SaveLogFile(com::Bstr(u"/tmp/refused.log").Get(), VARIANT_TRUE), ObjectError(20039));
  EXPECT_EQ(LastErrorText(), "Unable to save the log file.");
}

}  // namespace
}  // namespace voicetest
