// The station-interface device and its scanner on the simulated station
// library: the profile the scan writes, open with the station's
// capabilities, key-event waits, the asynchronous station operations, calls
// that ring the station and the hook switch.
#include <string>
#include <vector>

#include "../../core/tests/sim_libs.h"
#include "../../media/tests/mediadev_support.h"
#include "../src/station/r4sitrunk.h"
#include "sharedboard.h"
#include "velim/enum_names.h"
#include "sim/board.h"
#include "sim/srl_scenario.h"
#include "sim/station_scenario.h"
#include "velim/r4sitrunkscanner.h"

namespace {

// Runs the station device from the board scan to the hook switch against a simulated station
// library. The fixture adds two boards and lets the scanner fill the profile, and the tests then
// open devices from that profile. Operations are started through SetInt, SetStr, GetInt or GetStr
// and finish when an event is pumped, which adds a result to the monitor's completions. The tests
// play the person at the station by sending key and service events, then check the device state,
// the log of library calls and the last error text.
constexpr const char* kStation = "ssiB1C1";

// Device 0 is the fully equipped station ssiB1C1 and device 1 is ssiB2C1, which has no keys,
// indicators, audio devices or parameters. Tests compare the two to see what depends on a
// station's capabilities.
class SiTrunk : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    simboard::Reset();
    simsi_reset();
    SimSiStation bare{};
    bare.keys = bare.indicators = bare.audioDevices = bare.parameters = 0;
    // The order of the boards gives the device index: the default station becomes index 0 and the
    // bare one index 1.
    simsi_add_board(1, nullptr);
    simsi_add_board(1, &bare);
    manager.techs[TECHTYPE_R4SiTrunk] = {RESTYPE_Trunk, 0, 2};
    CR4SiTrunkScanner scanner;
    // Open works from the profile filled here, so a failed scan ends the test before its body
    // runs.
    ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  }
  void TearDown() override {
    MediaFixture::TearDown();
    // The shared devices are shut down before the simulated boards are removed.
    CSharedDeviceMgr::Shutdown();
    simsi_reset();
  }

  CR4SiTrunk* Open(int index = 0) { return OpenDevice<CR4SiTrunk>(index); }

  int DevInt(int index, REGID id) {
    // If the lookup writes nothing, the caller sees -99, which no test expects as a value.
    int v = -99;
    EXPECT_TRUE(profile.GetDevInt(TECHTYPE_R4SiTrunk, index, id, &v)) << RegIdToStr(id);
    return v;
  }
  std::string DevStr(int index, REGID id) {
    char text[64] = "";
    int needed = 0;
    EXPECT_TRUE(profile.GetDevStr(TECHTYPE_R4SiTrunk, index, id, text, sizeof text, &needed));
    return text;
  }

  // Take from as the completion count before the operation starts. Taken afterwards, it could
  // already include the result, and the wait would then run out.
  bool WaitCompletion(size_t from, int ms = 3000) {
    return devtest::PumpUntil([&] { return monitor.completions.size() > from; }, ms);
  }
  // True when the read finishes at once, or when it is pending and its completion reports success.
  // A refused start returns false without waiting. The last completion is taken as this
  // operation's own, which holds because a device runs one operation at a time.
  bool GetIntAsync(CDev* dev, REGID id, std::vector<int> ix, int* value) {
    bool pending = false;
    const size_t from = monitor.completions.size();
    if (!dev->GetInt(id, ix.data(), static_cast<int>(ix.size()), value, &pending)) return false;
    return !pending || (WaitCompletion(from) && monitor.completions.back());
  }
  bool SetIntAsync(CDev* dev, REGID id, std::vector<int> ix, int value) {
    bool pending = false;
    const size_t from = monitor.completions.size();
    if (!dev->SetInt(id, ix.data(), static_cast<int>(ix.size()), value, &pending)) return false;
    return !pending || (WaitCompletion(from) && monitor.completions.back());
  }
  // Looks for a piece of text anywhere in the log, so an open prefix such as "si_SetParm(ssiB2C1"
  // matches whatever arguments follow, and a call made earlier in the test counts too.
  bool HasCall(const std::string& line) { return std::string(simsi_calls()).find(line) != std::string::npos; }
  bool WaitState(CDev* dev, DEVSTATE state, int ms = 3000) {
    return devtest::PumpUntil([&] { return dev->GetState() == state; }, ms);
  }
};

TEST_F(SiTrunk, ScanWritesOneDevicePerStationAndClosesThem) {
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4SiTrunk, REGID_DevCount, &count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DevStr(0, REGID_DialogicDevName), "ssiB1C1");
  EXPECT_EQ(DevStr(1, REGID_DevName), "R4SiTrunkB2C1");
  EXPECT_EQ(DevStr(1, REGID_Description), "SI board 2 station 1");
  EXPECT_EQ(DevInt(1, REGID_BoardIndex), 2);
  EXPECT_EQ(DevInt(0, REGID_ScBusTransmitSlot), 400);
  struct Row {
    REGID id;
    int full, bare;
  };
  // The default station gets route device 2, route mode 1 and digit mode 1. The bare one gets -1
  // for all three.
  for (Row r : {Row{REGID_R4SiAudioRouteDevice, 2, -1}, Row{REGID_R4SiAudioRouteMode, 1, -1},
                Row{REGID_R4SiDigitMode, 1, -1}}) {
    EXPECT_EQ(DevInt(0, r.id), r.full) << RegIdToStr(r.id);
    EXPECT_EQ(DevInt(1, r.id), r.bare) << RegIdToStr(r.id) << ": decided per station";
  }
  EXPECT_EQ(simsi_open_count(), 0) << "the scan closes every station it opened";

  // With the boards gone, a scan into a new profile must still succeed. The device count may then
  // be either absent or 0, and both are accepted.
  simsi_reset();
  CTechProfile empty;
  ASSERT_TRUE(empty.Create());
  CR4SiTrunkScanner scanner;
  EXPECT_TRUE(scanner.Scan(empty)) << "no station boards: nothing to write";
  count = -1;
  EXPECT_TRUE(!empty.GetTechInt(TECHTYPE_R4SiTrunk, REGID_DevCount, &count) || count == 0);
}

TEST_F(SiTrunk, OpenSetsTheRouteAndDigitModeAndPutsTheStationInService) {
  CR4SiTrunk* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  // The arguments are the values the scan stored: route device 2 with mode 1, then digit mode 1.
  EXPECT_TRUE(HasCall("si_SetLocalAudioRoute(ssiB1C1, 2, 1)")) << simsi_calls();
  EXPECT_TRUE(HasCall("si_SetParm(ssiB1C1, 1, 1)")) << simsi_calls();
  EXPECT_TRUE(HasCall("si_SetStationState(ssiB1C1, 1, 1)")) << simsi_calls();
  int keys = 0;
  ASSERT_TRUE(GetIntAsync(dev, REGID_R4SiCapMainNumKeys, {}, &keys));
  EXPECT_EQ(keys, 20);

  const int warnings = probe->warnings;
  CR4SiTrunk* bare = Open(1);
  ASSERT_NE(bare, nullptr) << LastText();
  // Missing capabilities give warnings but do not fail the open: at least two are expected, and
  // the route and digit mode calls are left out.
  EXPECT_GE(probe->warnings, warnings + 2);
  EXPECT_FALSE(HasCall("si_SetLocalAudioRoute(ssiB2C1")) << "no route without an audio device";
  EXPECT_FALSE(HasCall("si_SetParm(ssiB2C1"));
}

TEST_F(SiTrunk, KeyEventWaitEndsOnTheKeyOrFailsWhenItsTimeIsUp) {
  CR4SiTrunk* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  int key = 5;
  size_t from = monitor.completions.size();
  // The value is the time limit in tenths of a second, so 30 gives three seconds; the index is the
  // key to wait for.
  ASSERT_TRUE(dev->SetInt(REGID_R4SiWaitForKeyEvent, &key, 1, 30, &pending)) << LastText();
  ASSERT_TRUE(pending);
  ASSERT_TRUE(simsi_key(kStation, 6, 1, 80));
  devtest::PumpFor(300);
  EXPECT_EQ(monitor.completions.size(), from) << "another key does not end the wait";
  ASSERT_TRUE(simsi_key(kStation, 5, 1, 120));
  ASSERT_TRUE(WaitCompletion(from));
  EXPECT_TRUE(monitor.completions.back());
  int v = 0;
  // The details must be those of key 5, which ended the wait: state 1 and 120 ms, not the 80 ms of
  // key 6 before it.
  for (auto [id, want] : {std::pair{REGID_R4SiGetKeyEventKeyId, 5}, {REGID_R4SiGetKeyEventState, 1},
                          {REGID_R4SiGetKeyEventMsDuration, 120}}) {
    ASSERT_TRUE(GetIntAsync(dev, id, {}, &v));
    EXPECT_EQ(v, want) << RegIdToStr(id);
  }

  // -1 waits for any key.
  key = -1;
  from = monitor.completions.size();
  ASSERT_TRUE(dev->SetInt(REGID_R4SiWaitForKeyEvent, &key, 1, 0, &pending));
  ASSERT_TRUE(simsi_key(kStation, 9, 2, 40));
  ASSERT_TRUE(WaitCompletion(from));
  EXPECT_TRUE(monitor.completions.back());

  // No key within three seconds: the wait fails.
  key = 5;
  from = monitor.completions.size();
  ASSERT_TRUE(dev->SetInt(REGID_R4SiWaitForKeyEvent, &key, 1, 30, &pending));
  // Two seconds is inside the three-second limit, so nothing may have completed yet. The 5000 ms
  // wait that follows leaves room for the limit to pass.
  devtest::PumpFor(2000);
  EXPECT_EQ(monitor.completions.size(), from) << "still waiting before its time";
  ASSERT_TRUE(WaitCompletion(from, 5000));
  EXPECT_FALSE(monitor.completions.back());
  EXPECT_EQ(dev->GetSubState(), DEVSUBSTATE_None);

  // A negative time is refused at the start, unlike the 0 used above.
  EXPECT_FALSE(dev->SetInt(REGID_R4SiWaitForKeyEvent, &key, 1, -1, &pending));
  EXPECT_EQ(LastError(), FileToHelpIndex("R4SiTrunkGS", 42)) << LastText();
}

TEST_F(SiTrunk, StationOperationsCompleteByTheirEvents) {
  CR4SiTrunk* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(SetIntAsync(dev, REGID_R4SiSetVolume, {1}, 7)) << LastText();
  int v = 0;
  ASSERT_TRUE(GetIntAsync(dev, REGID_R4SiGetVolume, {1}, &v)) << LastText();
  EXPECT_EQ(v, 7);
  ASSERT_TRUE(SetIntAsync(dev, REGID_R4SiSetParm, {5}, 9)) << LastText();
  EXPECT_TRUE(HasCall("si_SetParm(ssiB1C1, 5, 9)")) << "the value goes to every parameter: " << simsi_calls();
  // The -1 in the middle must reach the library as -2147483648, while 100, 2 and the value 3 pass
  // unchanged.
  ASSERT_TRUE(SetIntAsync(dev, REGID_R4SiSetIndicator, {100, -1, 2}, 3)) << LastText();
  EXPECT_TRUE(HasCall("si_SetIndicator(ssiB1C1, 100, -2147483648, 2, 3)")) << simsi_calls();
  ASSERT_TRUE(GetIntAsync(dev, REGID_R4SiGetIndicatorColor, {100, 1}, &v));
  EXPECT_EQ(v, 4);
  ASSERT_TRUE(GetIntAsync(dev, REGID_R4SiGetKeyState, {17}, &v));
  EXPECT_EQ(v, SiKeyStateUp);

  bool pending = false;
  size_t from = monitor.completions.size();
  ASSERT_TRUE(dev->SetStr(REGID_R4SiSetDisplayText, "Hello", &pending));
  ASSERT_TRUE(pending);
  ASSERT_TRUE(WaitCompletion(from));
  EXPECT_STREQ(simsi_display(kStation, 0, 0), "Hello");
  char text[64] = "";
  int length = 0;
  from = monitor.completions.size();
  const int five = 5;
  // The text is checked only after the completion, so text and length have to stay alive until
  // then.
  ASSERT_TRUE(dev->GetStr(REGID_R4SiGetDisplayText, &five, 1, text, sizeof text, &length, &pending));
  ASSERT_TRUE(WaitCompletion(from));
  EXPECT_STREQ(text, "Hello");

  // Failure events fail the operation; the next one can start.
  simsi_fail("si_SetVolume", 2);
  // Mode 2 lets the call start and fails it later by an event, hence "failed to complete" in the
  // text.
  EXPECT_FALSE(SetIntAsync(dev, REGID_R4SiSetVolume, {1}, 3));
  EXPECT_NE(LastText().find("si_SetVolume failed to complete"), std::string::npos) << LastText();
  // Mode 1 makes the library refuse the call itself. SetIntAsync returns false in both cases, so
  // the substate is checked to show that nothing is left running to block the next operation.
  simsi_fail("si_SetVolume", 1);
  EXPECT_FALSE(SetIntAsync(dev, REGID_R4SiSetVolume, {1}, 3));
  EXPECT_EQ(dev->GetSubState(), DEVSUBSTATE_None) << "a refused call leaves no operation running";
  simsi_fail("si_SetVolume", 0);
  EXPECT_TRUE(SetIntAsync(dev, REGID_R4SiSetVolume, {1}, 3));
}

TEST_F(SiTrunk, OneOperationRunsAtATime) {
  CR4SiTrunk* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  // Holding the completions keeps the first operation running, so the second one surely meets a
  // busy device.
  simsi_hold_completions(true);
  bool pending = false;
  ASSERT_TRUE(dev->SetStr(REGID_R4SiSetDisplayText, "one", &pending));
  EXPECT_TRUE(pending);
  EXPECT_FALSE(dev->SetStr(REGID_R4SiSetDisplayText, "two", &pending)) << "refused while the first runs";
  // The refusal must come from the device itself: the second text never appears in the library's
  // call log.
  EXPECT_EQ(std::string(simsi_calls()).find("\"two\""), std::string::npos) << simsi_calls();
  const size_t from = monitor.completions.size();
  simsi_hold_completions(false);
  ASSERT_TRUE(WaitCompletion(from));
  EXPECT_TRUE(monitor.completions.back());

  // A completion nobody waits for is only a warning.
  const int warnings = probe->warnings;
  // Posts a success event straight to the device while no operation is running.
  simsrl_post(dev->Handle(), SiEvSetVolumeSuccess, nullptr, 0);
  ASSERT_TRUE(devtest::PumpUntil([&] { return probe->warnings > warnings; }));
  EXPECT_NE(LastText().find("Got unexpected SiEvSetVolumeSuccess"), std::string::npos) << LastText();
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
}

TEST_F(SiTrunk, IndexCountsAndCapabilityTables) {
  CR4SiTrunk* dev = Open(0);
  CR4SiTrunk* bare = Open(1);
  ASSERT_TRUE(dev && bare) << LastText();
  bool pending = false;
  const int two[] = {1, 2};
  EXPECT_FALSE(dev->SetInt(REGID_R4SiSetIndicator, two, 2, 1, &pending));
  EXPECT_EQ(LastError(), FileToHelpIndex("R4SiTrunkGS", 32)) << LastText();
  EXPECT_FALSE(dev->SetInt(REGID_R4SiSetVolume, 3, &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (0)"), std::string::npos) << LastText();

  struct Case {
    CR4SiTrunk* dev;
    REGID id;
    std::vector<int> ix;
    int value, warning;
  };
  // The value tells which check failed: -1 for a station without the table, -2 for a first index
  // out of range, -3 for a second one. With 20 keys the valid indexes are 0 to 19, so index 20
  // gives -2.
  const Case cases[] = {
      {bare, REGID_R4SiCapKeysKeyId, {0}, -1, 90},
      {dev, REGID_R4SiCapKeysKeyId, {20}, -2, 106},
      {dev, REGID_R4SiCapIndicatorsSubIndicator, {0, 2}, -3, 112},
      {dev, REGID_R4SiCapIndicatorsIndicatorId, {2}, -2, 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RegIdToStr(c.id));
    int v = 0;
    EXPECT_FALSE(c.dev->GetInt(c.id, c.ix.data(), static_cast<int>(c.ix.size()), &v, &pending));
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(LastError(), FileToHelpIndex("R4SiTrunkGS", c.warning)) << LastText();
  }
  int v = 0;
  // Here -1 comes with a successful read, so only the return value tells a capability that is not
  // given from a missing table.
  ASSERT_TRUE(GetIntAsync(dev, REGID_R4SiCapKeysStates, {0}, &v));
  EXPECT_EQ(v, -1) << "not given shows as -1";
  ASSERT_TRUE(GetIntAsync(dev, REGID_R4SiCapIndicatorsSubIndicatorColors, {1, 1}, &v));
  EXPECT_EQ(v, 3);
}

TEST_F(SiTrunk, CallRingsTheStationUntilItIsAnswered) {
  CR4SiTrunk* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->Call("100", false)) << LastText();
  ASSERT_TRUE(devtest::PumpUntil([] { return simsi_ringing(kStation); }));
  // The hook switch is a key like the others: down means the handset is lifted, up means it is
  // hung up.
  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateDown, 0));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Connected));
  ASSERT_TRUE(devtest::PumpUntil([] { return !simsi_ringing(kStation); })) << "answered: the ringer stops";
  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateUp, 0));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_RemoteDisconnected));
  // The hang-up alone leaves the device in RemoteDisconnected; Disconnect brings it back to Idle.
  ASSERT_TRUE(dev->Disconnect());
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Idle));

  // Lifting the handset is an incoming call; a call to a station off hook is refused.
  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateDown, 0));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_InboundRinging));
  ASSERT_TRUE(dev->Accept());
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Connected));
  ASSERT_TRUE(dev->Disconnect());
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Idle));
  // Disconnect made the device Idle, but the handset has been off the hook since the key event
  // above, so the station cannot be called.
  EXPECT_FALSE(dev->Call("100", false));
  EXPECT_NE(LastText().find("The station is off hook"), std::string::npos) << LastText();
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Idle));
  // The handset has to go down on the hook first, because only a new lift makes another incoming
  // call.
  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateUp, 0));
  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateDown, 0));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_InboundRinging));
  ASSERT_TRUE(dev->Reject());
  // A rejected call stays in Rejecting for as long as the handset is off the hook.
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Rejecting));
  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateUp, 0));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Idle)) << "the rejected caller hangs up";
}

TEST_F(SiTrunk, RingerFailureEndsTheCallAndServiceOutDownsTheLine) {
  CR4SiTrunk* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  simsi_fail("si_SetRinger", 2);
  // The call starts well and only the later ringer event fails, so the failure shows as a state
  // and not in the return value.
  ASSERT_TRUE(dev->Call("100", false)) << LastText();
  ASSERT_TRUE(WaitState(dev, DEVSTATE_NoConnect));
  simsi_fail("si_SetRinger", 0);
  ASSERT_TRUE(dev->Disconnect());
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Idle));

  ASSERT_TRUE(simsi_key(kStation, SiKeyHookSwitch, SiKeyStateDown, 0));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_InboundRinging));
  ASSERT_TRUE(dev->Accept());
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Connected));
  ASSERT_TRUE(simsi_service(kStation, false));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_NetworkDown));
  // The handset was never hung up, yet the line goes to Idle when service returns.
  ASSERT_TRUE(simsi_service(kStation, true));
  ASSERT_TRUE(WaitState(dev, DEVSTATE_Idle));

  // The buffer is filled beforehand to show that GetANI succeeds without writing a caller number.
  char ani[8] = "keep";
  int length = 0;
  EXPECT_TRUE(dev->GetANI(ani, sizeof ani, &length));
  EXPECT_STREQ(ani, "keep");
}

}  // namespace
