// Call-control trunks of BRI stations, IP boards and SS7 trunks on the
// simulated chassis: the scan's entries, the BRI D channel configured once
// per station (and closed again when that fails), board alarms reaching
// every trunk of the board, and service requests answered through the
// board device.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../../core/tests/sim_libs.h"
#include "../../media/tests/mediadev_support.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "sim/board_scenario.h"
#include "sim/gc_board_scenario.h"
#include "sim/gc_scenario.h"
#include "sim/srl_scenario.h"
#include "velim/enum_names.h"
#include "velim/r4gctrunkscanner.h"
#include "vendorapi/trace.h"
#include "velim/scanmgr.h"

namespace {

// A T1 span, six BRI stations, an IP board of two channels and two SS7
// trunks: the scan writes the span's 24 trunks, then 12, 2 and 5.
constexpr char kGcChassis[] =
    "[Simulator]\nControl=off\nTimeScale=20\n"
    "[Board1]\nKind=digital\nSpan=t1\n"
    "[Board2]\nKind=bri\n[Board3]\nKind=bri\n[Board4]\nKind=bri\n"
    "[Board5]\nKind=bri\n[Board6]\nKind=bri\n[Board7]\nKind=bri\n"
    "[Board8]\nKind=ip\nChannels=2\n"
    "[Board9]\nKind=ss7\nChannels=3\n[Board10]\nKind=ss7\nChannels=2\n";
// First profile index of each kind, and the total: 24, then 24 + 12 = 36, 36 + 2 = 38 and 38 + 5 =
// 43. They depend on the boards in kGcChassis and have to change with them.
constexpr int kFirstBri = 24, kFirstIp = 36, kFirstSs7 = 38, kTrunks = 43;
constexpr TECHTYPE kGc = TECHTYPE_R4GcTrunk;
// The set that each parameter of a D channel configuration must belong to.
constexpr int kBriParmSet = 0x4233;

// Most tests scan first, then adjust single profile entries and only then open trunks, because a
// trunk takes its settings from the profile when it opens.
class GcBoards : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure(kGcChassis), "");
    manager.techs[kGc] = {RESTYPE_Trunk, 0, 64};
    manager.techs[TECHTYPE_R4DxMedia] = {RESTYPE_Media, 64, 64};
  }
  void TearDown() override {
    MediaFixture::TearDown();
    // Comes after the base fixture's teardown, since trunks may hold shared board devices until
    // they are gone.
    CSharedDeviceMgr::Shutdown();
  }

  // Configures the chassis and starts an empty profile, so entries a test wants the scanner to
  // find cannot be written before this call. Tests that need such entries do these steps
  // themselves.
  void Scan(const char* chassis = kGcChassis) {
    ASSERT_EQ(simboard::Configure(chassis), "");
    ASSERT_TRUE(profile.Create());
    CR4GcTrunkScanner scanner;
    ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  }

  // Trunks open with the values the scan wrote (a BRI trunk's make-call
  // block values among them).
  CR4GcTrunk* OpenTrunk(int index) { return OpenDevice<CR4GcTrunk>(index); }

  // A missing entry is recorded as a failure and gives an empty text, so the test carries on to
  // its next check.
  std::string Str(int index, REGID id) {
    char text[128] = {};
    int needed = 0;
    EXPECT_TRUE(profile.GetDevStr(kGc, index, id, text, sizeof text, &needed));
    return text;
  }
  int Int(TECHTYPE tech, int index, REGID id) {
    // A value that no test expects, so a failed read cannot pass for a match.
    int value = -99;
    EXPECT_TRUE(profile.GetDevInt(tech, index, id, &value));
    return value;
  }
  bool Bool(int index, REGID id) {
    bool value = false;
    EXPECT_TRUE(profile.GetDevBool(kGc, index, id, &value));
    return value;
  }

  // The simulator's record grows during a test. Callers therefore compare with a count taken
  // earlier or look at the last element, which is the latest request.
  static std::vector<simboard::GcRequest> Requests(const std::string& function) {
    std::vector<simboard::GcRequest> found;
    for (const simboard::GcRequest& r : simboard::GcRequests())
      if (r.function == function) found.push_back(r);
    return found;
  }

  // The state changes only as events are pumped, so a plain loop on GetState would never end.
  // Returns false when the time in milliseconds runs out.
  static bool WaitState(CDev* dev, DEVSTATE state, int ms = 5000) {
    return devtest::PumpUntil([&] { return dev->GetState() == state; }, ms);
  }

  // LastError gives a help index, while the tests know an error by its source and the code within
  // it; this translates the pair for comparison.
  int Report(const char* source, int code) { return FileToHelpIndex(source, code); }
};

TEST_F(GcBoards, ScanWritesTheTrunksOfEveryBoardKindInOrder) {
  Scan();
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(kGc, REGID_DevCount, &count));
  EXPECT_EQ(count, kTrunks);
  // One row is one trunk; the flags are the profile entries in which BRI, IP and SS7 trunks
  // differ.
  struct Row {
    int index;
    const char* name;
    const char* protocol;
    int board, sub;
    bool needCpa, gcListen, attach, ani, makeCallBlock, dialMedia;
  };
  // First and last trunks of each kind. Board numbers count within the kind, so [Board2] is briS1
  // and [Board9] is dkB1. For example, briS6T2 lies 5 * 2 + 1 = 11 after the first BRI trunk, and
  // dkB2T2 lies 3 + 1 = 4 after the first SS7 trunk, as dkB1 has three.
  const Row rows[] = {
      {kFirstBri, "briS1T1", "ISDN", 1, 1, false, false, false, true, true, false},
      {kFirstBri + 1, "briS1T2", "ISDN", 1, 2, false, false, false, true, true, false},
      {kFirstBri + 11, "briS6T2", "ISDN", 6, 2, false, false, false, true, true, false},
      {kFirstIp, "iptB1T1", "H323_NTSC", 1, 1, true, true, false, true, false, false},
      {kFirstIp + 1, "iptB1T2", "H323_NTSC", 1, 2, true, true, false, true, false, false},
      {kFirstSs7, "dkB1T1", "SS7", 1, 1, true, true, true, false, false, true},
      {kFirstSs7 + 4, "dkB2T2", "SS7", 2, 2, true, true, true, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Str(r.index, REGID_DialogicDevName), r.name);
    EXPECT_EQ(Str(r.index, REGID_Protocol), r.protocol);
    EXPECT_EQ(Int(kGc, r.index, REGID_BoardIndex), r.board);
    EXPECT_EQ(Int(kGc, r.index, REGID_SubDevIndex), r.sub);
    // Compared with the simulator's own assignment, so the test does not depend on how slots are
    // handed out.
    EXPECT_EQ(Int(kGc, r.index, REGID_ScBusTransmitSlot), simboard::TransmitSlot(r.name));
    EXPECT_EQ(Bool(r.index, REGID_NeedMediaForCPA), r.needCpa);
    EXPECT_EQ(Bool(r.index, REGID_R4GcUseGcListen), r.gcListen);
    EXPECT_EQ(Bool(r.index, REGID_R4GcAttachSupported), r.attach);
    EXPECT_EQ(Bool(r.index, REGID_ANISupported), r.ani);
    EXPECT_EQ(Bool(r.index, REGID_UseMakeCallBlock), r.makeCallBlock);
    EXPECT_EQ(Bool(r.index, REGID_NeedMediaForDial), r.dialMedia);
    EXPECT_TRUE(Bool(r.index, REGID_R4GcStartLibraries));
    EXPECT_EQ(Int(kGc, r.index, REGID_R4GcOpenTimeout), 1000);
  }
  EXPECT_TRUE(Bool(kFirstBri, REGID_R4GcIsBri));
  EXPECT_EQ(Int(kGc, kFirstBri, REGID_R4GcBriSwitchType), 128);
  EXPECT_EQ(Int(kGc, kFirstBri, REGID_R4GcBriNumEndPoints), 8);
  EXPECT_FALSE(Bool(kFirstBri, REGID_R4GcBriTimersOnlyConfig));
  EXPECT_EQ(Int(kGc, kFirstBri, REGID_AutoOpenParamCount), 19) << "the make-call block values open with the trunk";
  EXPECT_FALSE(Bool(kFirstIp, REGID_R4GcUseExFunctions));
  EXPECT_EQ(Int(kGc, kFirstIp, REGID_R4GcTransferAPIType), 0);
  EXPECT_TRUE(Bool(kFirstIp, REGID_R4GcUseDxDialCPA));
  EXPECT_TRUE(Bool(kFirstSs7, REGID_R4GcIgnoreAttachDelTones));

  // Kept in the order of the indexes below: element 2 is the first IP trunk and element 3 the
  // first SS7 trunk.
  std::vector<CR4GcTrunk*> trunks;
  for (int i : {kFirstBri, kFirstBri + 1, kFirstIp, kFirstSs7, kFirstSs7 + 4}) {
    // The D channel is the next test's.
    ASSERT_TRUE(profile.SetDevBool(kGc, i, REGID_R4GcIsBri, false));
    trunks.push_back(OpenTrunk(i));
    ASSERT_NE(trunks.back(), nullptr) << i << " " << LastText();
    EXPECT_EQ(trunks.back()->GetState(), DEVSTATE_Idle) << i;
  }
  // The open string is put together from the scanned name and protocol. Only the SS7 trunk also
  // names a library in front.
  EXPECT_STREQ(trunks[2]->GetOpenString(), ":N_iptB1T1:P_H323_NTSC");
  EXPECT_EQ(trunks[2]->GetKind(), CR4GcTrunk::kIp);
  EXPECT_STREQ(trunks[3]->GetOpenString(), ":L_SS7:N_dkB1T1:P_SS7");
}

// An IP board that opens only through its media board: combined names, the
// protocol IP, the resource-handle functions, and a voice channel linked to
// each trunk when one is free.
TEST_F(GcBoards, IpBoardReachedThroughItsMediaBoardLinksFreeVoiceChannels) {
  const char chassis[] = "[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=ip\nPath=media\nChannels=2\n";
  // Scan() is not used here: it would start a new profile and drop the voice channels that the
  // scanner has to find.
  ASSERT_EQ(simboard::Configure(chassis), "");
  ASSERT_TRUE(profile.Create());
  // Voice channel 0 listens to another technology, 1 is free, 2 has no restriction.
  const TECHTYPE v = TECHTYPE_R4DxMedia;
  ASSERT_TRUE(profile.SetTechInt(v, REGID_DevCount, 3));
  ASSERT_TRUE(profile.SetDevInt(v, 0, REGID_RestrictListenTrunkTechType, TECHTYPE_R4AgTrunk));
  // A restriction entry that holds 0 marks the channel as free. Channel 2 gets no such entry,
  // which is not the same thing.
  ASSERT_TRUE(profile.SetDevInt(v, 1, REGID_RestrictListenTrunkTechType, 0));
  ASSERT_TRUE(profile.SetDevStr(v, 2, REGID_DialogicDevName, "dxxxB1C3"));
  CR4GcTrunkScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();

  // The trunk's name and that of its media device are stored as one text, with :M_ between them.
  EXPECT_EQ(Str(0, REGID_DialogicDevName), "iptB1T1:M_ipmB1C1");
  EXPECT_EQ(Str(1, REGID_DialogicDevName), "iptB1T2:M_ipmB1C2");
  EXPECT_EQ(Str(0, REGID_Protocol), "IP");
  EXPECT_TRUE(Bool(0, REGID_R4GcUseExFunctions));
  EXPECT_EQ(Int(kGc, 0, REGID_R4GcTransferAPIType), 1);

  // A channel tied to another technology is left as it was.
  EXPECT_EQ(Int(v, 0, REGID_RestrictListenTrunkTechType), static_cast<int>(TECHTYPE_R4AgTrunk));
  // The first trunk claims the free channel through the restriction entries.
  EXPECT_EQ(Int(v, 1, REGID_RestrictListenTrunkTechType), static_cast<int>(TECHTYPE_R4GcTrunk));
  EXPECT_EQ(Int(v, 1, REGID_RestrictListenTrunkTechIndex), 0);
  EXPECT_EQ(Int(v, 1, REGID_CanListenToTrunkTechType), static_cast<int>(TECHTYPE_R4GcTrunk)) << "the second trunk shares it";
  EXPECT_EQ(Int(v, 1, REGID_CanListenToTrunkTechIndex), 1);
  // Starts as true, so the check passes only if the lookup wrote its answer. Channel 2 never had a
  // restriction entry and must not be given one.
  bool restricted = true;
  ASSERT_TRUE(profile.CdDev(v, 2));
  ASSERT_TRUE(profile.IdExists(REGID_RestrictListenTrunkTechType, &restricted));
  EXPECT_FALSE(restricted);

  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  EXPECT_EQ(t->GetState(), DEVSTATE_Idle);
  // The combined name goes into the open string as it stands, between the :N_ prefix and the
  // protocol.
  EXPECT_STREQ(t->GetOpenString(), ":N_iptB1T1:M_ipmB1C1:P_IP");
  long handle = -1;
  EXPECT_TRUE(t->GetSrlHandleForDevConnect(&handle)) << "an IP line gives its media handle";
}

// The first trunk of a station to finish its line reset opens the D channel
// and sends the station's settings; the partner finds the station done.
TEST_F(GcBoards, BriStationConfiguresItsDChannelOnceWithItsSettings) {
  Scan();
  // Parameter ids that are sent for every station, whichever side of the switch it is on.
  const std::vector<int> common = {12, 13, 14, 16, 18, 19};
  struct Row {
    // switchSide selects which timers are sent, and timersOnly leaves out the nine settings that
    // come before them.
    int station, switchSide;
    bool timersOnly;
    std::vector<int> sideTimers;
  };
  const Row rows[] = {
      {1, 0, false, {20, 21, 22}},
      {2, 1, false, {11, 15, 17, 23}},
      {3, 0, true, {20, 21, 22}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("station " + std::to_string(r.station));
    // Each station takes two indexes: station 2 has 24 + 2 * 1 = 26 and 27.
    const int t1 = kFirstBri + 2 * (r.station - 1), t2 = t1 + 1;
    for (int i : {t1, t2}) {
      // Both trunks of the station get the same values, because settings that differ between the
      // two make the configuration fail, as the next test shows.
      ASSERT_TRUE(profile.SetDevInt(kGc, i, REGID_R4GcBriSwitchSide, r.switchSide));
      ASSERT_TRUE(profile.SetDevStr(kGc, i, REGID_R4GcBriSPID, "0123456789"));
      ASSERT_TRUE(profile.SetDevBool(kGc, i, REGID_R4GcBriTimersOnlyConfig, r.timersOnly));
    }
    const std::string dchannel = "briS" + std::to_string(r.station);
    // The record still holds the requests of the stations before, so each round checks for exactly
    // one more.
    const size_t before = Requests("gc_SetConfigData").size();
    // The trunks open one after the other: the first configures the D channel, and the second must
    // not add a request.
    ASSERT_NE(OpenTrunk(t1), nullptr) << LastText();
    ASSERT_NE(OpenTrunk(t2), nullptr) << LastText();
    const auto sent = Requests("gc_SetConfigData");
    ASSERT_EQ(sent.size(), before + 1) << "one configuration per station";
    const simboard::GcRequest& config = sent.back();
    EXPECT_EQ(config.target, dchannel);
    EXPECT_EQ(config.targetType, 9);
    std::vector<int> ids;
    for (const simboard::GcParm& p : config.parms) {
      EXPECT_EQ(p.set, kBriParmSet);
      ids.push_back(p.parm);
    }
    // The order counts, as the lists are compared element by element. Station 1 sends 9 + 6 + 3 =
    // 18 parameters and station 3, which sends timers only, 6 + 3 = 9.
    std::vector<int> expected = r.timersOnly ? std::vector<int>{} : std::vector<int>{5, 9, 8, 6, 2, 10, 4, 1, 7};
    expected.insert(expected.end(), common.begin(), common.end());
    expected.insert(expected.end(), r.sideTimers.begin(), r.sideTimers.end());
    EXPECT_EQ(ids, expected);
    if (!r.timersOnly) {
      // The last of the nine settings. The positions used here hold only when those settings are
      // sent, hence the condition around them.
      const std::string spid(config.parms[8].value.begin(), config.parms[8].value.end());
      // Length 11 covers the ten digits and the terminating zero, which is sent too.
      EXPECT_EQ(spid, std::string("0123456789", 11)) << "the SPID travels whole";
      EXPECT_EQ(config.parms[0].value, std::vector<unsigned char>{1}) << "layer-2 access";
      EXPECT_EQ(config.parms[5].value, std::vector<unsigned char>{0}) << "automatic TEI assignment, negated";
    }
    EXPECT_EQ(simsrl_open_now(dchannel.c_str()), 1) << "the D channel stays open";
    // Counts opens over the whole test and not just those still open: a D channel closed and
    // opened again would give 2.
    EXPECT_EQ(simsrl_opens_total((":N_" + dchannel + ":P_ISDN").c_str()), 1);
  }
}

// A configuration that fails leaves no D channel open, and the next line
// reset of the station's trunk configures it afresh.
TEST_F(GcBoards, FailedDChannelConfigurationLeavesNoOpenDeviceAndIsTriedAgain) {
  Scan();
  // The fault is put in place before the trunk opens and taken away before its reset. Source and
  // code name the error that has to be reported in between.
  struct Row {
    const char* name;
    int station;
    std::function<void(int t1)> fault, mend;
    const char* source;
    int code;
  };
  // Each case has a station of its own, so no D channel is already configured when its fault
  // applies. In the first case only the partner trunk's switch type changes, from the scanned 128
  // to 1; in the last, sub-device 3 is neither of the station's two channels.
  const Row rows[] = {
      {"conflicting settings of the two B channels", 4,
       [this](int t1) { ASSERT_TRUE(profile.SetDevInt(kGc, t1 + 1, REGID_R4GcBriSwitchType, 1)); },
       [this](int t1) { ASSERT_TRUE(profile.SetDevInt(kGc, t1 + 1, REGID_R4GcBriSwitchType, 128)); }, "R4GcTrunk",
       137},
      {"a refused configuration request", 5, [](int) { ASSERT_EQ(simboard::GcConfigOutcome("refuse"), ""); },
       [](int) { ASSERT_EQ(simboard::GcConfigOutcome("accept"), ""); }, "R4GcTrunk", 160},
      {"a sub-device that is no B channel", 6,
       [this](int t1) { ASSERT_TRUE(profile.SetDevInt(kGc, t1, REGID_SubDevIndex, 3)); },
       [this](int t1) { ASSERT_TRUE(profile.SetDevInt(kGc, t1, REGID_SubDevIndex, 1)); }, "R4GcTrunk", 166},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int t1 = kFirstBri + 2 * (r.station - 1);
    const std::string dchannel = "briS" + std::to_string(r.station);
    r.fault(t1);
    CR4GcTrunk* t = OpenTrunk(t1);
    ASSERT_NE(t, nullptr) << LastText();
    EXPECT_EQ(t->GetState(), DEVSTATE_Idle) << "the trunk opens whatever the D channel did";
    // The trunk itself opens without trouble, so the last error is the only sign of what went
    // wrong with the D channel.
    EXPECT_EQ(LastError(), Report(r.source, r.code)) << LastText();
    // A D channel left open here would also make the check after the reset meaningless, since that
    // waits for one open device.
    EXPECT_EQ(simsrl_open_now(dchannel.c_str()), 0) << "the failure closed the D channel it opened";

    r.mend(t1);
    bool pending = false;
    // Resetting the one trunk is enough. Its line reset starts the configuration again, now
    // without the fault.
    ASSERT_TRUE(t->Reset(&pending)) << LastText();
    EXPECT_TRUE(devtest::PumpUntil([&] { return simsrl_open_now(dchannel.c_str()) == 1; }));
    EXPECT_TRUE(WaitState(t, DEVSTATE_Idle));
  }
}

// A board's alarm reaches every trunk of the board and of no other.
TEST_F(GcBoards, BoardAlarmReachesEveryTrunkOfTheBoard) {
  Scan();
  struct Row {
    const char* board;
    // All the board's trunks, and a bystander that belongs to another board.
    std::vector<int> trunks;
    int bystander;
  };
  // The bystanders of the first and last rows sit right behind the board's last trunk: index 26 is
  // briS2T1 and 41 is dkB2T1. An alarm passed on to one trunk too many would show there.
  const Row rows[] = {
      {"briS1", {kFirstBri, kFirstBri + 1}, kFirstBri + 2},
      {"iptB1", {kFirstIp, kFirstIp + 1}, kFirstBri + 3},
      {"dkB1", {kFirstSs7, kFirstSs7 + 1, kFirstSs7 + 2}, kFirstSs7 + 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.board);
    std::vector<CR4GcTrunk*> trunks;
    // The bystander is opened together with the board's trunks and then taken off the end of the
    // list, so it is in the same condition when the alarm comes.
    std::vector<int> all = r.trunks;
    all.push_back(r.bystander);
    for (int i : all) {
      // The D channel is not what this test looks at.
      ASSERT_TRUE(profile.SetDevBool(kGc, i, REGID_R4GcIsBri, false));
      trunks.push_back(OpenTrunk(i));
      ASSERT_NE(trunks.back(), nullptr) << i << " " << LastText();
    }
    CR4GcTrunk* bystander = trunks.back();
    trunks.pop_back();
    ASSERT_EQ(simboard::GcBlock(r.board, true), "");
    for (CR4GcTrunk* t : trunks) EXPECT_TRUE(WaitState(t, DEVSTATE_NetworkDown)) << DevStateToStr(t->GetState());
    // Checked after the board's own trunks have gone down, when the alarm has already been
    // delivered to them.
    EXPECT_EQ(bystander->GetState(), DEVSTATE_Idle);
    // Lifting the alarm has to reach the same trunks, not just its start.
    ASSERT_EQ(simboard::GcBlock(r.board, false), "");
    for (CR4GcTrunk* t : trunks) EXPECT_TRUE(WaitState(t, DEVSTATE_Idle)) << DevStateToStr(t->GetState());
  }
}

// A service request goes to the board device; its answer or failure comes
// back to the trunk that waits for it.
TEST_F(GcBoards, ServiceRequestsAreAnsweredThroughTheBoardDevice) {
  Scan();
  CR4GcTrunk* first = OpenTrunk(kFirstIp);
  CR4GcTrunk* second = OpenTrunk(kFirstIp + 1);
  ASSERT_NE(first, nullptr) << LastText();
  ASSERT_NE(second, nullptr) << LastText();
  bool pending = false;
  int board = -1;
  // Opens the device of the trunk's board and returns its handle. The request below needs this
  // handle as its value.
  ASSERT_TRUE(first->GetInt(REGID_R4GcOpenNewBoardHandle, &board, &pending)) << LastText();
  ASSERT_GE(board, 0);
  int again = -1;
  ASSERT_TRUE(second->GetInt(REGID_R4GcOpenNewBoardHandle, &again, &pending));
  // Both trunks share one device, so the handle also serves to count the handlers waiting on it.
  EXPECT_EQ(again, board) << "one board device for the board's trunks";

  const int targetType = 12;
  // Sends one request: it names the parameter by set and id, inserts the value 7, and passes the
  // target type as index and the board handle as value. The parameter block is built anew each
  // time.
  auto request = [&](CR4GcTrunk* t) {
    const int ids[] = {0x3016, 1};
    bool p = false;
    EXPECT_TRUE(t->SetInt(REGID_R4GcSetupParmIDs, ids, 2, 4, &p)) << LastText();
    EXPECT_TRUE(t->SetInt(REGID_R4GcInsertParmVal, 7, &p)) << LastText();
    const int type[] = {targetType};
    return t->SetInt(REGID_R4GcReqService, type, 1, board, &p);
  };
  // accepted is what the call itself returns; result is what the completion reports later. A
  // service that fails in its task is accepted first and fails afterwards.
  struct Row {
    const char* outcome;
    bool accepted, result;
  };
  const Row rows[] = {{"id", true, true}, {"noid", true, true}, {"taskfail", true, false}, {"refuse", false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.outcome);
    ASSERT_EQ(simboard::GcServiceOutcome(r.outcome), "");
    // Counted before the request, so the wait below ends only with the completion of this request.
    const size_t done = monitor.completions.size();
    ASSERT_EQ(request(first), r.accepted) << LastText();
    const auto sent = Requests("gc_ReqService");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().target, "iptB1");
    EXPECT_EQ(sent.back().targetType, targetType);
    ASSERT_EQ(sent.back().parms.size(), 1u);
    // The value travels as four bytes with the lowest first, so 7 becomes 7, 0, 0, 0.
    EXPECT_EQ(sent.back().parms[0].value, (std::vector<unsigned char>{7, 0, 0, 0}));
    if (!r.accepted) {
      EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 170)) << LastText();
      // A refused request must not leave the trunk waiting. No completion will come for it, so the
      // case ends here.
      EXPECT_EQ(first->GetSubState(), DEVSUBSTATE_None);
      continue;
    }
    // Holds until the answer has been pumped, which first happens in the wait below.
    EXPECT_EQ(first->GetSubState(), DEVSUBSTATE_R4GcReqServiceInProgress);
    ASSERT_TRUE(devtest::PumpUntil([&] { return monitor.completions.size() > done; }));
    EXPECT_EQ(monitor.completions.back(), r.result);
    EXPECT_EQ(first->GetSubState(), DEVSUBSTATE_None);
    EXPECT_EQ(simsrl_handler_count(board), 0) << "no trunk waits on the board any more";
  }

  // Two trunks waiting on one board without service ids: the first in the
  // trunk list gets the first answer, the other the next.
  ASSERT_EQ(simboard::GcServiceOutcome("noid"), "");
  const size_t done = monitor.completions.size();
  ASSERT_TRUE(request(first)) << LastText();
  ASSERT_TRUE(request(second)) << LastText();
  // Waits for both answers: with no service id to match, one answer must not complete both trunks,
  // nor one trunk twice.
  ASSERT_TRUE(devtest::PumpUntil([&] { return monitor.completions.size() == done + 2; }));
  EXPECT_TRUE(monitor.completions[done] && monitor.completions[done + 1]);
  EXPECT_EQ(first->GetSubState(), DEVSUBSTATE_None);
  EXPECT_EQ(second->GetSubState(), DEVSUBSTATE_None);
  EXPECT_EQ(simsrl_handler_count(board), 0);

  // Each trunk gives up only its own use of the shared device, which closes with the last of them.
  ASSERT_TRUE(first->SetInt(REGID_R4GcCloseBoardHandle, board, &pending)) << LastText();
  EXPECT_EQ(simsrl_open_now("iptB1"), 1) << "the other trunk still uses the board device";
  ASSERT_TRUE(second->SetInt(REGID_R4GcCloseBoardHandle, board, &pending)) << LastText();
  EXPECT_EQ(simsrl_open_now("iptB1"), 0);
}


// The line state of a DM3 line comes from the board device or the line by
// the state type asked for; other lines ask their line device.
TEST_F(GcBoards, LineDeviceStateOfADm3LineAsksTheBoardOrTheLine) {
  Scan();
  // Indexes 0 and 1 are the first two slots of the T1 span. The protocol has to be set before
  // opening, since the trunk's kind follows from it.
  ASSERT_TRUE(profile.SetDevStr(kGc, 0, REGID_Protocol, "DM3"));
  ASSERT_TRUE(profile.SetDevStr(kGc, 1, REGID_Protocol, "ISDN"));
  CR4GcTrunk* dm3 = OpenTrunk(0);
  CR4GcTrunk* plain = OpenTrunk(1);
  ASSERT_NE(dm3, nullptr) << LastText();
  ASSERT_NE(plain, nullptr) << LastText();
  ASSERT_EQ(dm3->GetKind(), CR4GcTrunk::kDm3);
  // Blocks two single lines and not their board, so that asking the board and asking the line give
  // different answers.
  ASSERT_EQ(simboard::GcBlock("dtiB1T1", true), "");
  ASSERT_EQ(simboard::GcBlock("dtiB1T2", true), "");
  ASSERT_TRUE(WaitState(dm3, DEVSTATE_NetworkDown));
  struct Row {
    CR4GcTrunk* trunk;
    int type, state;
  };
  // No state the test expects; finding it afterwards shows that a successful call wrote nothing.
  const int kUntouched = -7;
  const Row rows[] = {
      {dm3, 1, GCLS_INSERVICE},         // the board is in service
      {dm3, 0, GCLS_OUT_OF_SERVICE},    // the line is not
      {dm3, 2, kUntouched},             // nothing to ask
      {plain, 1, GCLS_OUT_OF_SERVICE},  // a plain line answers for itself
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    int state = kUntouched;
    bool pending = false;
    // The state type is the input parameter of the call. For the DM3 trunk, 1 selects the board
    // and 0 the line.
    const int index[] = {r.type};
    ASSERT_TRUE(r.trunk->GetInt(REGID_R4GcGetLinedevState, index, 1, &state, &pending)) << LastText();
    EXPECT_EQ(state, r.state);
  }
}

// A SIP notification is a request of the board device with the trunk's
// block, which is used up.
TEST_F(GcBoards, SipNotificationGoesToTheBoardDeviceWithTheTrunksBlock) {
  Scan();
  CR4GcTrunk* t = OpenTrunk(kFirstIp);
  ASSERT_NE(t, nullptr) << LastText();
  bool pending = false;
  const int ids[] = {0x301E, 3};
  // Begins the trunk's parameter block, the text below is inserted into it, and the notification
  // then sends it. The calls have to come in this order.
  ASSERT_TRUE(t->SetInt(REGID_R4GcSetupParmIDs, ids, 2, 0, &pending)) << LastText();
  ASSERT_TRUE(t->SetStr(REGID_R4GcInsertParmRef, "text/plain", &pending)) << LastText();
  ASSERT_TRUE(t->SetInt(REGID_R4GcSendSIPNotify, 0, &pending)) << LastText();
  const auto sent = Requests("gc_Extension");
  // The setup and the insert send nothing by themselves; only the notification makes a request.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "iptB1");
  EXPECT_EQ(sent[0].targetType, 12);
  ASSERT_EQ(sent[0].parms.size(), 1u);
  // Length 11 is the ten characters and the terminating zero.
  EXPECT_EQ(std::string(sent[0].parms[0].value.begin(), sent[0].parms[0].value.end()), std::string("text/plain", 11));
  bool found = true;
  // What counts is that the call itself fails, as there is no block left to search; found is not
  // looked at.
  EXPECT_FALSE(t->GetBool(REGID_R4GcFindParm, &found, &pending)) << "the block went with the notification";
}


// A span that [HIZ] gives to high-impedance monitoring has no call-control
// trunks; the BRI stations after it keep their place.
TEST_F(GcBoards, SpanListedForHighImpedanceMonitoringGetsNoTrunks) {
  // Written before the scan, which has to see the section when it comes to the span.
  velimtest::WriteFile(windir + "/Velim.INI",
                       "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n[HIZ]\n1 9\n");
  Scan();
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(kGc, REGID_DevCount, &count));
  // Only the span's 24 trunks are gone: 43 - 24 = 19.
  EXPECT_EQ(count, kTrunks - 24);
  // The skipped span takes up no indexes, so the first BRI trunk moves from 24 to 0.
  EXPECT_EQ(Str(0, REGID_DialogicDevName), "briS1T1");
}


// The board's trace that a trunk started ends when that trunk's line device
// closes: the other lines of the board add nothing to the trace file.
TEST_F(GcBoards, BoardTraceStopsWhenTheTrunkThatStartedItCloses) {
  Scan();
  // Both trunks become plain ISDN lines that take calls without a voice channel, so none has to be
  // opened for the call below.
  for (int i : {0, 1}) {
    ASSERT_TRUE(profile.SetDevStr(kGc, i, REGID_Protocol, "ISDN"));
    ASSERT_TRUE(profile.SetDevBool(kGc, i, REGID_NeedMediaForIncomingCall, false));
  }
  CR4GcTrunk* tracing = OpenTrunk(0);
  CR4GcTrunk* other = OpenTrunk(1);
  ASSERT_NE(tracing, nullptr) << LastText();
  ASSERT_NE(other, nullptr) << LastText();
  ASSERT_TRUE(WaitState(other, DEVSTATE_Idle)) << DevStateToStr(other->GetState());
  // The second trunk has to produce the events; the first one only starts and ends the trace.
  ASSERT_TRUE(other->EnableIncomingCalls()) << LastText();
  bool pending = false;
  ASSERT_TRUE(tracing->SetStr(REGID_R4GcTraceEvents, "Start", &pending)) << LastText();
  const std::string path = windir + "/TraceEvt.dmt";
  // Reads the file anew on each call, so the waits below see it grow.
  auto size = [&] { return velimtest::ReadFile(path).size(); };
  // The call may only be offered once the line waits for one, otherwise the ring could come too
  // early.
  ASSERT_TRUE(devtest::PumpUntil([] { return simboard::GcState("dtiB1T2") == "waiting"; }));
  ASSERT_EQ(simboard::Ring(2, {"5551234", "800", "", false, 0}), "");
  ASSERT_TRUE(WaitState(other, DEVSTATE_InboundRinging));
  ASSERT_TRUE(devtest::PumpUntil([&] { return size() > 0; })) << "the other line's events are traced";

  ASSERT_TRUE(tracing->CloseCommand()) << LastText();
  // Taken after the close, so anything that closing itself writes is not held against the other
  // line.
  const size_t closed = size();
  // Answering the call produces more events on the board, which would make the file grow if the
  // trace were still running.
  ASSERT_TRUE(other->Accept());
  ASSERT_TRUE(WaitState(other, DEVSTATE_Connected));
  // The condition is never true, so this pumps for the full 100 ms and gives late trace output
  // time to show.
  devtest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(size(), closed);
}


// The vendor trace lines, from whichever thread writes them.
std::mutex g_vendorLinesLock;
// Read and appended to under the lock above, as library threads may write while the test searches
// the text.
std::string g_vendorLines;
// Has the shape of a printf-style log writer, so it can stand in for the primary and the secondary
// writer alike.
int CaptureVendorLine(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  // A line longer than 511 characters is cut, not overrun.
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // Taken only once the text is formatted, so the threads wait on each other just for the append.
  std::lock_guard<std::mutex> hold(g_vendorLinesLock);
  g_vendorLines += line;
  return 0;
}
// Returns a copy made under the lock, so the caller can search it while other lines arrive.
std::string VendorLines() {
  std::lock_guard<std::mutex> hold(g_vendorLinesLock);
  return g_vendorLines;
}

// IP manual mode is asked for once per board; the request's result events
// reach the handler it installs, which fetches their results and texts.
TEST_F(GcBoards, IpManualModeRequestFetchesTheResultOfEachOutcome) {
  Scan();
  // Both trunks ask for manual mode, so that the single request checked below shows the board
  // being asked once and not once per trunk.
  for (int i : {kFirstIp, kFirstIp + 1}) ASSERT_TRUE(profile.SetDevBool(kGc, i, REGID_R4GcIpManualModeRequired, true));
  ASSERT_EQ(simboard::GcConfigOutcome("fail"), "");
  // The board device the trunk asks on, opened first to count its handlers.
  const std::string protocol = Str(kFirstIp, REGID_Protocol);
  const bool ip = !strcasecmp(protocol.c_str(), "H323") || !strcasecmp(protocol.c_str(), "SIP");
  CSharedDevice* board = nullptr;
  int handle = -1;
  ASSERT_TRUE(CSharedDeviceMgr::GetDevice(SHAREDDEV_GlobalCall, ":N_iptB1:P_" + (ip ? std::string("IP") : protocol),
                                          &board));
  ASSERT_TRUE(board->GetHandle(&handle)) << LastText();
  // The count before any trunk opens. The check at the end looks only at what the request added.
  const int handlers = simsrl_handler_count(handle);
  // Emptied before the capturing writer is installed, while nothing else can be appending.
  g_vendorLines.clear();
  // Returns the former log setting, which is put back below together with both writers, so later
  // tests log as before.
  const int word = SetDialogicAPILog(LOG_EXIT);
  const LOGWRITEF writer = LogWriter(), secondary = SecondaryWriter();
  SetLogWritef(CaptureVendorLine);
  SetLogSecondaryWritef(CaptureVendorLine);
  CR4GcTrunk* first = OpenTrunk(kFirstIp);
  ASSERT_NE(first, nullptr) << LastText();
  // The result is kept and checked only after the log writers are restored, so a failed wait does
  // not leave the capture installed.
  const bool fetched = devtest::PumpUntil([] { return VendorLines().find("gc_ResultMsg(0, ") != std::string::npos; });
  ASSERT_NE(OpenTrunk(kFirstIp + 1), nullptr) << LastText();
  SetLogWritef(writer);
  SetLogSecondaryWritef(secondary);
  SetDialogicAPILog(word);
  // The outcome stays set in the simulator, so it is put back to the accepting one.
  ASSERT_EQ(simboard::GcConfigOutcome("accept"), "");

  const auto sent = Requests("gc_SetConfigData");
  ASSERT_EQ(sent.size(), 1u) << "once per board";
  EXPECT_EQ(sent[0].target, "iptB1");
  EXPECT_EQ(sent[0].targetType, 9);
  ASSERT_EQ(sent[0].parms.size(), 1u);
  EXPECT_EQ(sent[0].parms[0].set, 0x3019);
  EXPECT_EQ(sent[0].parms[0].parm, 2);
  EXPECT_EQ(simsrl_handler_count(handle), handlers + 2) << "the result handler, for both outcomes";
  EXPECT_TRUE(fetched) << "the failure's result was fetched:\n" << VendorLines();
  // Gives up the use of the shared device that the test itself took.
  board->Close();
}

// The time slots of a DM3 span without a fixed voice device each take the
// next voice channel that listens to no trunk, while there is one.
TEST_F(GcBoards, Dm3SpanPairsItsSlotsWithFreeVoiceChannels) {
  ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=digital\nSpan=isdn\nFamily=dm3\n"), "");
  // The voice channels have to be in the profile before the scanner runs, so the profile is
  // prepared by hand and not through Scan().
  ASSERT_TRUE(profile.Create());
  const TECHTYPE v = TECHTYPE_R4DxMedia;
  ASSERT_TRUE(profile.SetTechInt(v, REGID_DevCount, 3));
  ASSERT_TRUE(profile.SetDevInt(v, 0, REGID_RestrictListenTrunkTechType, TECHTYPE_R4AgTrunk));
  // A stored 0 marks channels 1 and 2 as free, while channel 0 already belongs to another
  // technology.
  for (int i : {1, 2}) ASSERT_TRUE(profile.SetDevInt(v, i, REGID_RestrictListenTrunkTechType, 0));
  CR4GcTrunkScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  EXPECT_EQ(Str(0, REGID_Protocol), "DM3");
  EXPECT_TRUE(Bool(0, REGID_R4GcIgnoreAttachDelTones));
  struct Row {
    int trunk, voice;
  };
  // The first slot passes over the taken channel 0 and gets 1; the second slot gets 2.
  for (const Row& r : {Row{0, 1}, Row{1, 2}}) {
    SCOPED_TRACE(r.trunk);
    // A pairing is written on both sides, the trunk naming its voice channel and the voice channel
    // its trunk, so the two always have to be changed together.
    EXPECT_EQ(Int(kGc, r.trunk, REGID_RestrictListenMediaTechType), static_cast<int>(v));
    EXPECT_EQ(Int(kGc, r.trunk, REGID_RestrictListenMediaTechIndex), r.voice);
    EXPECT_EQ(Int(v, r.voice, REGID_RestrictListenTrunkTechType), static_cast<int>(kGc));
    EXPECT_EQ(Int(v, r.voice, REGID_RestrictListenTrunkTechIndex), r.trunk);
  }
  bool restricted = true;
  // The third slot is the first for which no channel is left. Its entry must lack the restriction
  // altogether and not hold a 0.
  ASSERT_TRUE(profile.CdDev(kGc, 2));
  ASSERT_TRUE(profile.IdExists(REGID_RestrictListenMediaTechType, &restricted));
  EXPECT_FALSE(restricted) << "no voice channel was left for the third slot";
}


// A voice channel fixed to a DM3 slot's line device must be marked fixed in
// the profile: the first slot pairs with its own, the second one's is not
// marked and ends the span, whose first entry stays.
TEST_F(GcBoards, Dm3SlotWithAFixedVoiceChannelPairsWithItOnly) {
  ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=digital\nSpan=isdn\nFamily=dm3\n"
                                "FixedVoice=on\n"), "");
  ASSERT_TRUE(profile.Create());
  const TECHTYPE v = TECHTYPE_R4DxMedia;
  ASSERT_TRUE(profile.SetTechInt(v, REGID_DevCount, 2));
  // Written in capitals on purpose: the scanner must find the slot's voice channel without regard
  // to case.
  ASSERT_TRUE(profile.SetDevStr(v, 0, REGID_DialogicDevName, "DXXXB1C1"));
  ASSERT_TRUE(profile.SetDevInt(v, 0, REGID_ListenType, LISTENTYPE_Fixed));
  ASSERT_TRUE(profile.SetDevStr(v, 1, REGID_DialogicDevName, "dxxxB1C2"));
  // The second slot's channel has the right name but the wrong listen type, and that alone must
  // stop the pairing.
  ASSERT_TRUE(profile.SetDevInt(v, 1, REGID_ListenType, LISTENTYPE_Free));
  CR4GcTrunkScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(kGc, REGID_DevCount, &count));
  // The span ends at the second slot, so the slots behind it are not written either.
  EXPECT_EQ(count, 1) << "the second slot's voice channel is not marked fixed";
  bool written = true;
  // Looks where the second slot's entry would be, since a right count alone would not show one
  // left half written.
  ASSERT_TRUE(profile.CdDev(kGc, 1));
  ASSERT_TRUE(profile.IdExists(REGID_Protocol, &written));
  EXPECT_FALSE(written);
  // The voice channel names its trunk through the fixed entries here, not through the restriction
  // entries used for a free channel.
  EXPECT_EQ(Int(v, 0, REGID_FixedListenTechType), static_cast<int>(kGc));
  EXPECT_EQ(Int(v, 0, REGID_FixedListenTechIndex), 0);
  EXPECT_EQ(Int(kGc, 0, REGID_CanListenToMediaTechType), static_cast<int>(v));
  EXPECT_EQ(Int(kGc, 0, REGID_RestrictListenMediaTechIndex), 0);
  EXPECT_FALSE(Bool(0, REGID_R4GcAttachSupported)) << "a fixed voice channel is not attached";
  EXPECT_FALSE(Bool(0, REGID_R4GcUseDxDialCPA));
  // The line device's fixed voice channel is looked up during the scan and must not remain open
  // once it is over.
  EXPECT_EQ(simsrl_open_now("dxxxB1C1"), 0) << "the scan closed what it opened";
}

}  // namespace
