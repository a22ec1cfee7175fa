// The call-control trunk tests' fixture: a simulated E1 span of 30 ISDN
// time slots with voice channels, and trunks opened on its slots.
#pragma once
#include <string>

#include "../../core/tests/sim_libs.h"
#include "../../media/tests/mediadev_support.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "sim/gc_scenario.h"
#include "velim/enum_names.h"
#include "velim/scanmgr.h"

namespace gctest {

// Builds a one-board digital ISDN configuration and writes by hand the profile entries that trunk
// and voice devices need before they can open. SetUp prepares the board, the technology table and
// the entries; a test then opens a trunk, usually up to Idle with incoming calls enabled, and
// follows it through two views: the device's own state and the simulated line's state. Both change
// only while events are pumped, so the waits go through PumpUntil with a time limit.
constexpr const char kInventory[] =
    "[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=digital\nSpan=isdn\nChannels=30\n";

class GcTrunk : public mediatest::MediaFixture {
 protected:
  // The board has 30 channels, but only slots 0 and 1 get entries here; a test that needs a third
  // must call WriteTrunk and WriteVoice for it first.
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure(kInventory), "");
    manager.techs[TECHTYPE_R4GcTrunk] = {RESTYPE_Trunk, 0, 30};
    manager.techs[TECHTYPE_R4DxMedia] = {RESTYPE_Media, 4, 30};
    for (int i = 0; i < 2; ++i) WriteTrunk(i), WriteVoice(i);
  }
  void TearDown() override {
    MediaFixture::TearDown();
    CSharedDeviceMgr::Shutdown();
  }

  // Indexes count from zero and slot names from one: Slot(0) is "dtiB1T1".
  static std::string Slot(int i) { return "dtiB1T" + std::to_string(i + 1); }

  // A failed ASSERT leaves only this helper, not its caller, so SetUp would still go on to the
  // voice entry and the next slot.
  void WriteTrunk(int i) {
    const TECHTYPE t = TECHTYPE_R4GcTrunk;
    ASSERT_TRUE(profile.SetDevStr(t, i, REGID_DialogicDevName, Slot(i).c_str()));
    ASSERT_TRUE(profile.SetDevStr(t, i, REGID_Protocol, "ISDN"));
    // These switches choose the trunk's course through a call: here media is needed for call
    // analysis but not for dialing, incoming calls or a remote disconnect. A test that wants
    // another course overwrites the entry before it opens the trunk.
    const std::pair<REGID, bool> bools[] = {
        {REGID_R4GcAttachSupported, true},   {REGID_ResetSupported, true},
        {REGID_R4GcUseDxDialCPA, true},      {REGID_NeedMediaForDial, false},
        {REGID_NeedMediaForCPA, true},       {REGID_NeedMediaForIncomingCall, false},
        {REGID_NeedMediaForRemoteDisconnect, false}, {REGID_UseMakeCallBlock, false},
        {REGID_R4GcStartLibraries, true},    {REGID_R4GcUseGcListen, false},
        {REGID_R4GcUseExFunctions, false},   {REGID_R4GcIgnoreAttachDelTones, false},
        {REGID_R4GcIsBri, false},            {REGID_R4GcCanGetLineDevState, true},
        {REGID_R4GcIpManualModeRequired, false}, {REGID_ANISupported, true},
        {REGID_DNISSupported, true}};
    for (auto [id, v] : bools) ASSERT_TRUE(profile.SetDevBool(t, i, id, v));
    const std::pair<REGID, int> ints[] = {{REGID_R4GcOpenTimeout, 1000}, {REGID_R4GcSigInfoBufCount, 0},
                                          {REGID_HoldAction, 0},         {REGID_R4GcMakeCallPreDelayMs, 0},
                                          {REGID_R4GcAcceptCallTimeout, 0}, {REGID_R4GcTransferAPIType, 0},
                                          {REGID_ScBusTransmitSlot, -1}};
    for (auto [id, v] : ints) ASSERT_TRUE(profile.SetDevInt(t, i, id, v));
    ASSERT_TRUE(CTechScanner::SetFreeListen(profile, t, i, LISTENBUSTYPE_SC, true));
  }

  // Voice channel i is paired with trunk slot i by index alone: "dxxxB1C1" goes with "dtiB1T1".
  void WriteVoice(int i) {
    const TECHTYPE t = TECHTYPE_R4DxMedia;
    ASSERT_TRUE(profile.SetDevStr(t, i, REGID_DialogicDevName, ("dxxxB1C" + std::to_string(i + 1)).c_str()));
    for (REGID id : {REGID_R4DxMediaPerfectCallAnalysisDisable, REGID_R4DxMediaUseDigitCountEvents,
                     REGID_R4DxMediaRecord2BeepDisabled, REGID_R4DxMediaEventMaskDisable})
      ASSERT_TRUE(profile.SetDevBool(t, i, id, false));
    ASSERT_TRUE(CTechScanner::SetFreeListen(profile, t, i, LISTENBUSTYPE_SC, true));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_ScBusTransmitSlot, -1));
  }

  CR4GcTrunk* OpenTrunk(int i) { return OpenDevice<CR4GcTrunk>(i); }

  static bool WaitState(CDev* dev, DEVSTATE state, int ms = 10000) {
    return devtest::PumpUntil([&] { return dev->GetState() == state; }, ms);
  }

  // Until the simulated line of slot i is in 'state' ("waiting", "alerting").
  static bool WaitLine(int i, const char* state, int ms = 10000) {
    return devtest::PumpUntil([&] { return simboard::GcState(Slot(i)) == state; }, ms);
  }

  // A trunk in Idle with incoming calls on.
  CR4GcTrunk* WaitingTrunk(int i) {
    // Null means the open failed, the trunk was not Idle, or incoming calls were refused. The
    // trunk is returned even when the line has not reached "waiting" within five seconds, so a
    // test that relies on the line state checks it itself.
    CR4GcTrunk* t = OpenTrunk(i);
    if (!t || t->GetState() != DEVSTATE_Idle || !t->EnableIncomingCalls()) return nullptr;
    WaitLine(i, "waiting", 5000);
    return t;
  }

  void SetInt(CDev* dev, REGID id, int value) {
    bool pending = false;
    ASSERT_TRUE(dev->SetInt(id, value, &pending)) << LastText();
  }

  int Report(const char* source, int code) { return FileToHelpIndex(source, code); }

  // Zero also stands for a failed read, so a test should compare with a nonzero event type.
  static long LastEventType(CDev* dev) {
    int type = 0;
    bool pending = false;
    return dev->GetInt(REGID_R4GcLastEventType, &type, &pending) ? type : 0;
  }
};

}  // namespace gctest
