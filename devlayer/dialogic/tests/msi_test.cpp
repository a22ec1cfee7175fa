// The MSI station trunk, the MSI conference and their scanners on the
// simulated station board: the telephone rings with caller ID and answers,
// goes off hook for an inbound call, and stations of one board confer.
#include <ctime>

#include "../src/msi/r4msconf.h"
#include "../src/msi/r4mstrunk.h"
#include "dxmedia_support.h"
#include "sim/msi_scenario.h"
#include "velim/r4msconfscanner.h"
#include "velim/r4mstrunkscanner.h"

using namespace dxtest;

namespace {

// Runs station trunks and a conference on a simulated chassis whose second board holds four
// stations. The scanners write the profile from that chassis, the devices open from those entries,
// and the tests then act on both ends: commands go to the device, while off-hook and on-hook come
// from the simulated telephone. Results are read from the device state, the station state and the
// last error text. The board's nine resources matter, since the expected conference count is
// derived from them.
constexpr const char* kChassis =
    "[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\n"
    "[Board2]\nKind=msi\nChannels=4\nResources=9\n";

class Msi : public DxFixture {
 protected:
  // The order matters: the scanners read the configured board, so Configure and Reset come first,
  // and the loop-off wait is set last because it belongs to entries the scan has just written.
  // Four stations are assumed by the technology table and the loop alike; a change of Channels in
  // the chassis must be carried through to both.
  void SetUp() override {
    DxFixture::SetUp();
    ASSERT_EQ(simboard::Configure(kChassis), "");
    simboard::Reset();
    CR4MsTrunkScanner trunks;
    ASSERT_TRUE(trunks.Scan(profile));
    CR4MsConfScanner confs;
    ASSERT_TRUE(confs.Scan(profile));
    manager.techs[TECHTYPE_R4MsTrunk] = {RESTYPE_Trunk, 0, 4};
    manager.techs[TECHTYPE_R4MsConf] = {RESTYPE_Conf, 0, 4};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4MsTrunk, i, REGID_R4MsTrunkMaxLoopOffWait, 50));
  }

  // A device that fails to open is deleted here; an opened one is entered in the manager's table
  // under its index. The wait for Idle is not reported, so a test that depends on it checks
  // GetState itself.
  CR4MsTrunk* OpenStation(int index) {
    auto* dev = new CR4MsTrunk();
    if (!dev->Open(index, &monitor)) {
      delete dev;
      return nullptr;
    }
    manager.open[{RESTYPE_Trunk, index}] = dev;
    devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000);
    return dev;
  }

  // An unknown station fails the test but still returns a default state, so the checks that follow
  // run on and may fail as well.
  static simboard::StationState State(const std::string& station) {
    simboard::StationState s;
    EXPECT_TRUE(simboard::GetStationState(station, &s)) << station;
    return s;
  }

  static bool SetStr(CDev* dev, REGID id, const char* value) {
    bool pending = false;
    return dev->SetStr(id, value, &pending);
  }
  static bool SetBool(CDev* dev, REGID id, bool value) {
    bool pending = false;
    return dev->SetBool(id, value, &pending);
  }
  // The state alone is not enough: a device can show the wanted state while its operation is still
  // running, and the next command would then meet a busy device.
  static bool WaitState(CDev* dev, DEVSTATE state) {
    return devtest::PumpUntil([&] { return dev->GetState() == state && !dev->InAsyncOperation(); }, 10000);
  }
};

TEST_F(Msi, ScannerWritesOneTrunkPerStation) {
  int trunks = 0, confs = 0, board = 0, sub = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4MsTrunk, REGID_DevCount, &trunks));
  EXPECT_EQ(trunks, 4);
  char name[64] = {};
  int needed = 0;
  // Index 2 is the third station, hence "msiB1C3". The B1 in the name differs from the board index
  // 1 checked below, which counts from zero and includes the analog board ahead of it.
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4MsTrunk, 2, REGID_DialogicDevName, name, sizeof name, &needed));
  EXPECT_STREQ(name, "msiB1C3");
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4MsTrunk, 2, REGID_BoardIndex, &board));
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4MsTrunk, 2, REGID_SubDevIndex, &sub));
  EXPECT_EQ(board, 1);
  EXPECT_EQ(sub, 2);
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4MsConf, REGID_DevCount, &confs));
  // Nine divided by two rounds down to four.
  EXPECT_EQ(confs, 4) << "half of 9 DSP resources";
}

TEST_F(Msi, OutboundCallRingsWithCallerIdAndConnectsOnAnswer) {
  CR4MsTrunk* trunk = OpenStation(0);
  ASSERT_NE(trunk, nullptr) << LastText();
  ASSERT_EQ(trunk->GetState(), DEVSTATE_Idle) << LastText();
  EXPECT_FALSE(State("msiB1C1").battery) << "the open takes the battery away";
  // With this set the call stays in Calling until the telephone is answered, which lets the test
  // inspect the ringing first.
  ASSERT_TRUE(SetBool(trunk, REGID_R4MsTrunkWaitForConnect, true));
  ASSERT_TRUE(SetStr(trunk, REGID_R4MsTrunkCallerIdName, "Bob")) << LastText();
  ASSERT_TRUE(SetStr(trunk, REGID_R4MsTrunkCallerIdNumber, "5551234")) << LastText();
  const std::time_t now = std::time(nullptr);
  ASSERT_TRUE(trunk->Call("", false)) << LastText();
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Calling);
  simboard::StationState s = State("msiB1C1");
  ASSERT_TRUE(s.ringing);
  ASSERT_EQ(s.rings.size(), 1u);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[40];
  // The stamp stops at the hour and the comparison below is a prefix match, so a minute that
  // passes between reading the clock and ringing does no harm.
  std::snprintf(stamp, sizeof stamp, "T:%02d%02d%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour);
  EXPECT_EQ(s.rings[0].rfind(std::string("cadence=0 cid=N:BobI:5551234") + stamp, 0), 0u) << s.rings[0];
  EXPECT_TRUE(s.battery);
  ASSERT_EQ(simboard::StationOffHook("msiB1C1"), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Connected)) << LastText();
  // Hanging up the telephone is the remote side ending the call, so the trunk reports
  // RemoteDisconnected and not Idle.
  ASSERT_EQ(simboard::StationOnHook("msiB1C1"), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_RemoteDisconnected)) << LastText();
}

TEST_F(Msi, ZipToneCallStaysConnectedWhenTheToneEnds) {
  CR4MsTrunk* trunk = OpenStation(2);
  ASSERT_NE(trunk, nullptr) << LastText();
  ASSERT_TRUE(SetBool(trunk, REGID_R4MsOutboundByRing, false));
  ASSERT_TRUE(SetBool(trunk, REGID_R4MsOutboundByZipTone, true));
  // Remembers where the recorded changes stand, so that those made while opening are not counted
  // against the call.
  const size_t from = monitor.changes.size();
  ASSERT_TRUE(trunk->Call("", false)) << LastText();
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Connected)) << LastText();
  // The condition is never true, so this pumps events for the full 500 ms and gives the tone time
  // to end.
  devtest::PumpUntil([] { return false; }, 500);
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Connected);
  // The final state alone would miss a short visit to Resetting; the recorded changes show it.
  for (DEVSTATE s : SeenStates(from)) EXPECT_NE(s, DEVSTATE_Resetting) << "the tone's end reset the call";
}

TEST_F(Msi, OffHookIsAnInboundCallAndDisconnectRemovesBattery) {
  CR4MsTrunk* trunk = OpenStation(1);
  ASSERT_NE(trunk, nullptr) << LastText();
  ASSERT_TRUE(SetBool(trunk, REGID_R4MsAcceptByDialTone, false));
  // No command starts this call: lifting the handset is what moves the trunk to InboundRinging.
  ASSERT_EQ(simboard::StationOffHook("msiB1C2"), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_InboundRinging)) << LastText();
  ASSERT_TRUE(trunk->Accept()) << LastText();
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Connected)) << LastText();
  ASSERT_TRUE(trunk->Disconnect()) << LastText();
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Idle)) << LastText();
  EXPECT_FALSE(State("msiB1C2").battery);
}

TEST_F(Msi, CallerIdFieldsAndTimeStamp) {
  CR4MsTrunk* trunk = OpenStation(3);
  ASSERT_NE(trunk, nullptr) << LastText();
  char field[CR4MsTrunk::kTextSize];
  // A single character takes the first prefix and a longer text the second: "B" gives "B:B", "Bob"
  // gives "N:Bob". A colon inside the value gets a slash before it, and an empty value gives an
  // empty field without a prefix.
  const struct {
    const char* value;
    const char* expect;
  } names[] = {{"B", "B:B"}, {"Bob", "N:Bob"}, {"a:b", "N:a/:b"}, {"", ""}};
  for (const auto& c : names) {
    ASSERT_TRUE(trunk->BuildCallerIdField(c.value, "B:", "N:", field)) << c.value;
    EXPECT_STREQ(field, c.expect);
  }
  // One character over the limit of 125 is refused.
  EXPECT_FALSE(trunk->BuildCallerIdField(std::string(126, 'x').c_str(), "A:", "I:", field));
  EXPECT_NE(LastText().find("Maximum length = 125"), std::string::npos) << LastText();
  char text[CR4MsTrunk::kTextSize];
  std::tm march{};
  // Years count from 1900 and months from zero, so this is 5 March 2026, 14:07, which becomes
  // "03051407" as month, day, hour and minute. The negative tm_isdst lets mktime settle daylight
  // saving, so the hour comes back as 14 in the local zone.
  march.tm_year = 126, march.tm_mon = 2, march.tm_mday = 5, march.tm_hour = 14, march.tm_min = 7;
  march.tm_isdst = -1;
  ASSERT_TRUE(trunk->BuildCallerId(std::mktime(&march), text));
  EXPECT_STREQ(text, "") << "no name and no number: a plain ring";
  ASSERT_TRUE(SetStr(trunk, REGID_R4MsTrunkCallerIdNumber, "7")) << LastText();
  ASSERT_TRUE(trunk->BuildCallerId(std::mktime(&march), text));
  // The one-digit number takes the "A:" prefix, and the absent name adds nothing.
  EXPECT_STREQ(text, "A:7T:03051407");
  // The number "7" is still set at this point, so the result shows that the display text replaces
  // the built fields instead of joining them.
  ASSERT_TRUE(SetStr(trunk, REGID_R4MsCallerIdDisplay, "raw text")) << LastText();
  ASSERT_TRUE(trunk->BuildCallerId(std::mktime(&march), text));
  EXPECT_STREQ(text, "raw text") << "the display text goes unchanged";
}

// Each refusal is checked by its message as well as its result, since a false return alone could
// come from another cause.
TEST_F(Msi, RefusedCallsAndParameters) {
  CR4MsTrunk* trunk = OpenStation(2);
  ASSERT_NE(trunk, nullptr) << LastText();
  EXPECT_FALSE(trunk->DoHold());
  EXPECT_NE(LastText().find("Hold not supported"), std::string::npos) << LastText();
  EXPECT_FALSE(trunk->DoRetrieve());
  EXPECT_NE(LastText().find("Retrieve not supported"), std::string::npos) << LastText();
  bool pending = false;
  int two[2] = {1, 2};
  EXPECT_FALSE(trunk->SetInt(REGID_R4MsSetStationParm, two, 2, 1, &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (2)"), std::string::npos) << LastText();
  int cadence[1] = {53};
  EXPECT_FALSE(trunk->SetInt(REGID_R4MsSetBoardParm, cadence, 1, 9, &pending));
  EXPECT_NE(LastText().find("Invalid Distinctive Ringing Cadence 9"), std::string::npos) << LastText();
  int ncb[3] = {2, 1, 1};
  EXPECT_FALSE(trunk->SetInt(REGID_R4MsSetMS_NCB, ncb, 3, 1, &pending));
  EXPECT_NE(LastText().find("must be 4 or 5"), std::string::npos) << LastText();
  // Zero is a valid wait and must not be refused as out of range.
  EXPECT_TRUE(trunk->SetInt(REGID_R4MsTrunkWaitFlashHook, 0, &pending)) << "no wait at all";
}

TEST_F(Msi, StationsOfTheBoardConfer) {
  CR4MsTrunk* a = OpenStation(0);
  CR4MsTrunk* b = OpenStation(1);
  ASSERT_TRUE(a && b) << LastText();
  auto* conf = new CR4MsConf();
  ASSERT_TRUE(conf->Open(0, &monitor)) << LastText();
  manager.open[{RESTYPE_Conf, 0}] = conf;
  ASSERT_TRUE(WaitState(conf, DEVSTATE_Idle)) << LastText();
  ASSERT_TRUE(conf->CreateConf(0, 0)) << LastText();
  ASSERT_TRUE(WaitState(conf, DEVSTATE_ConfReady)) << LastText();
  // Parties join one at a time; the conference has to be back in ConfReady before it is given the
  // next one.
  for (CR4MsTrunk* t : {a, b}) {
    CONFPARTYPARAMS p{};
    p.eTechType = TECHTYPE_R4MsTrunk;
    p.iTechIndex = t->GetTechIndex();
    ASSERT_TRUE(conf->AddParty(p)) << LastText();
    ASSERT_TRUE(WaitState(conf, DEVSTATE_ConfReady)) << LastText();
  }
  EXPECT_GE(State("msiB1C1").listenSlot, 0) << "the station hears its conference";
  int count = 0, p1 = 0, p2 = 0;
  ASSERT_TRUE(conf->GetPartyCount(&count, &p1, &p2));
  EXPECT_EQ(count, 2);
  bool pending = false;
  // The first value would pass as a flag; the 2 is what draws the listen-only error.
  int slot = 0, badListen[2] = {1, 2};
  EXPECT_FALSE(conf->GetInt(REGID_R4ConfAddTimeslot, badListen, 2, &slot, &pending));
  EXPECT_NE(LastText().find("ListenOnly argument must be zero or one!"), std::string::npos) << LastText();
  ASSERT_TRUE(conf->RemoveAllParties()) << LastText();
  ASSERT_TRUE(WaitState(conf, DEVSTATE_ConfReady));
  // A listen slot of -1 means the station hears nothing, so removing the parties has also undone
  // their routing.
  EXPECT_EQ(State("msiB1C1").listenSlot, -1);
}

}  // namespace
