// The high-impedance monitoring trunk on the simulated call-logging library:
// messages logged on an E1 board pair reach the device of their channel and
// drive its states; transactions are released whatever becomes of their
// messages; the shared handle lives as long as one trunk of the pair. And
// the scanner's [HIZ] pairs with their voice-channel links.
#include <string>

#include "../../core/tests/sim_libs.h"
#include "../../media/tests/mediadev_support.h"
#include "../src/hiz/r4hiztrunk.h"
#include "sharedboard.h"
#include "velim/enum_names.h"
#include "sim/board.h"
#include "sim/board_scenario.h"
#include "sim/calllog_scenario.h"
#include "sim/srl_scenario.h"
#include "velim/r4hiztrunkscanner.h"

namespace {

// Both sides of the tapped line in one string: board 2 after N_ for the network side, board 1
// after U_ for the user side. The scan test expects the same string from the INI line "1 2 ISDN".
constexpr char kPair[] = ":P_ISDN:M_HDLC:N_dtiB2:U_dtiB1";

// Messages are injected into the simulated logging library, handled on an event thread and passed
// to the thread that owns the devices, so a test must pump before it looks at a state. The profile
// entries are written by hand, which keeps these tests independent of the scanner.
class HizTrunk : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=digital\nSpan=e1\n"
                                  "[Board2]\nKind=digital\nSpan=e1\n"),
              "");
    simboard::Reset();
    simcl_reset();
    manager.techs[TECHTYPE_R4HizTrunk] = {RESTYPE_Trunk, 0, 2};
    // On E1, time slot 16 carries signalling, so channel 16 sits on slot 17, whereas channel 3 is
    // still on slot 3. The two devices cover both sides of that shift.
    WriteEntry(0, 16);
    WriteEntry(1, 3);
  }
  void TearDown() override {
    MediaFixture::TearDown();
    // The shared devices are shut down while the simulated library still holds its state; the
    // reset comes last.
    CSharedDeviceMgr::Shutdown();
    simcl_reset();
  }

  void WriteEntry(int index, int channel) {
    const TECHTYPE t = TECHTYPE_R4HizTrunk;
    ASSERT_TRUE(profile.SetDevStr(t, index, REGID_Protocol, kPair));
    // These four names tie logged messages to trunk events. A message outside the list, such as
    // INFORMATION, is recorded but moves no state.
    const std::pair<REGID, const char*> names[] = {{REGID_R4HizSetup, "SETUP"},
                                                   {REGID_R4HizConnect, "CONNECT"},
                                                   {REGID_R4HizDisconnect, "DISCONNECT"},
                                                   {REGID_R4HizReleaseComplete, "RELEASE_COMPLETE"}};
    for (auto [id, name] : names) ASSERT_TRUE(profile.SetDevStr(t, index, id, name));
    ASSERT_TRUE(profile.SetDevBool(t, index, REGID_R4GcStartLibraries, true));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_SubDevIndex, channel));
    // Gives each device its own partner slot: 116 for channel 16 and 103 for channel 3.
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_R4HizPartnerScBusSlot, 100 + channel));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ListenType, LISTENTYPE_Free));
    ASSERT_TRUE(profile.SetDevInt(t, index, REGID_ListenBusType, LISTENBUSTYPE_SC));
  }

  CR4HizTrunk* Open(int index) { return OpenDevice<CR4HizTrunk>(index); }

  // A message on time slot 'slot' of the pair; true once the device reached 'state'.
  bool Log(CDev* dev, int slot, const char* name, DEVSTATE state, const char* called = nullptr,
           const char* calling = nullptr) {
    if (!simcl_message(1, slot, name, 1, called, calling, 0)) return false;
    // Returns at once if the device is already in the state, so in that case it does not prove
    // that the message arrived; such callers need Settle as well.
    return devtest::PumpUntil([&] { return dev->GetState() == state; });
  }
  // Waits until the event thread handled every message and the owner
  // thread every event it posted.
  void Settle() {
    // Draining comes first because handling a message is what posts events for the owner thread to
    // pump.
    ASSERT_TRUE(simsrl_drain(3000));
    devtest::PumpFor(100);
  }
  static int Int(CDev* dev, REGID id) {
    // An unlikely start value, so a getter that writes nothing does not pass for a plausible
    // result.
    int v = -99;
    bool pending = false;
    EXPECT_TRUE(dev->GetInt(id, &v, &pending)) << RegIdToStr(id);
    return v;
  }
  static std::string Str(CDev* dev, REGID id) {
    char text[128] = "";
    int length = 0;
    bool pending = false;
    EXPECT_TRUE(dev->GetStr(id, text, sizeof text, &length, &pending)) << RegIdToStr(id);
    return text;
  }
};

// Follows one call on channel 16 while the second trunk of the pair stays idle, which shows that
// messages are routed by slot although both trunks share a handle.
TEST_F(HizTrunk, MessagesOnAnE1PairDriveTheChannelsTrunk) {
  CR4HizTrunk* dev = Open(0);
  CR4HizTrunk* other = Open(1);
  ASSERT_TRUE(dev && other) << LastText();
  EXPECT_EQ(simcl_open_handles(), 1) << "one handle per board pair";
  ASSERT_TRUE(Log(dev, 17, "SETUP", DEVSTATE_InboundRinging, "5551000", "5552000")) << "slot 17 is channel 16";
  EXPECT_EQ(other->GetState(), DEVSTATE_Idle);
  char number[32] = "";
  int length = 0;
  ASSERT_TRUE(dev->GetANI(number, sizeof number, &length));
  // The simulator takes the called number first and the calling one second, so the ANI is the
  // second number, 5552000, and the DNIS the first.
  EXPECT_STREQ(number, "5552000");
  ASSERT_TRUE(dev->GetDNIS(number, sizeof number, &length));
  EXPECT_STREQ(number, "5551000");
  EXPECT_EQ(Int(dev, REGID_R4HizMessageSide), 1);

  ASSERT_TRUE(simcl_message(1, 17, "CONNECT", 2, nullptr, nullptr, 0));
  // A CONNECT before Accept changes only the substate, so Log, which waits for a state, cannot be
  // used here.
  ASSERT_TRUE(devtest::PumpUntil([&] { return dev->GetSubState() == DEVSUBSTATE_R4HizConnectPending; }));
  ASSERT_TRUE(dev->Accept()) << LastText();
  ASSERT_TRUE(devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Connected; })) << "connected already";

  // A SETUP on a connected trunk means the end of the old call was not seen: the trunk reports a
  // remote disconnect and counts the new call as missed instead of ringing.
  ASSERT_TRUE(Log(dev, 17, "SETUP", DEVSTATE_RemoteDisconnected));
  EXPECT_EQ(Int(dev, REGID_R4HizMissedCallCount), 1) << "a new call while one was followed";
  ASSERT_TRUE(simcl_message(1, 17, "RELEASE_COMPLETE", 1, nullptr, nullptr, 0));
  // The trunk is in RemoteDisconnected before and after this message, so there is no state change
  // to wait for.
  Settle();
  EXPECT_EQ(Str(dev, REGID_R4HizGetMsgName), "RELEASE_COMPLETE");

  // A message that cannot be read, and one for a channel nobody follows.
  simcl_fail("cl_GetMessageDetails", true);
  ASSERT_TRUE(simcl_message(1, 17, "SETUP", 1, nullptr, nullptr, 0));
  // The failure must stay switched on until the event thread has tried to read the message;
  // switching it off earlier could let the read succeed.
  Settle();
  simcl_fail("cl_GetMessageDetails", false);
  EXPECT_EQ(dev->GetState(), DEVSTATE_RemoteDisconnected) << "dropped";
  ASSERT_TRUE(simcl_message(1, 9, "SETUP", 1, nullptr, nullptr, 0));
  Settle();
  // Covers every message above, including the unreadable one and the one on slot 9, for which no
  // trunk is open.
  EXPECT_EQ(simcl_open_transactions(), 0);
}

// The reverse order of the test above: Accept comes first and waits in Accepting until the CONNECT
// arrives.
TEST_F(HizTrunk, AcceptBeforeTheConnectEndsWithIt) {
  CR4HizTrunk* dev = Open(1);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(Log(dev, 3, "SETUP", DEVSTATE_InboundRinging));
  ASSERT_TRUE(dev->Accept());
  ASSERT_TRUE(devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Accepting; }));
  ASSERT_TRUE(Log(dev, 3, "CONNECT", DEVSTATE_Connected));
  ASSERT_TRUE(Log(dev, 3, "INFORMATION", DEVSTATE_Connected));
  // The trunk was already Connected when INFORMATION was logged, so Log returned without waiting;
  // this makes sure the message was handled before its name is read.
  Settle();
  EXPECT_EQ(Str(dev, REGID_R4HizGetMsgName), "INFORMATION");
  EXPECT_NE(Str(dev, REGID_R4HizGetMsgText).find("INFORMATION"), std::string::npos);
  ASSERT_TRUE(Log(dev, 3, "DISCONNECT", DEVSTATE_RemoteDisconnected));
  // A remote disconnect does not free the trunk by itself; it returns to Idle after the local
  // Disconnect.
  ASSERT_TRUE(dev->Disconnect());
  ASSERT_TRUE(devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(Int(dev, REGID_R4HizMissedCallCount), 0);

  // The trunk only listens to a line between others, so placing a call is refused.
  EXPECT_FALSE(dev->Call("123", false));
  bool pending = false;
  int v = 0;
  EXPECT_FALSE(dev->GetInt(REGID_R4SiSetVolume, &v, &pending));
  EXPECT_NE(LastText().find("'Device RegId not supported'"), std::string::npos) << LastText();
}

TEST_F(HizTrunk, TheLastTrunkOfThePairClosesItsHandle) {
  // The stop counter is compared with its value at the start, as earlier tests may have raised it.
  const int stops = simgc_stops();
  CR4HizTrunk* first = Open(0);
  CR4HizTrunk* second = Open(1);
  ASSERT_TRUE(first && second) << LastText();
  ASSERT_TRUE(first->CloseCommand());
  ASSERT_TRUE(devtest::PumpUntil([&] { return first->GetState() == DEVSTATE_Closed; }));
  EXPECT_EQ(simcl_open_handles(), 1);
  ASSERT_TRUE(Log(second, 3, "SETUP", DEVSTATE_InboundRinging)) << "the other trunk still follows its channel";
  bool pending = false;
  // The second trunk is still ringing from the SETUP above and is brought back to Idle before it
  // is closed.
  ASSERT_TRUE(second->Reset(&pending));
  ASSERT_TRUE(devtest::PumpUntil([&] { return second->GetState() == DEVSTATE_Idle; }));
  ASSERT_TRUE(second->CloseCommand()) << LastText();
  ASSERT_TRUE(devtest::PumpUntil([&] { return second->GetState() == DEVSTATE_Closed; }));
  EXPECT_EQ(simcl_open_handles(), 0);
  // Two trunks were opened but just one stop is added, so closing the first must not have stopped
  // the libraries.
  EXPECT_EQ(simgc_stops(), stops + 1) << "the libraries stop with the last trunk";
}

// Runs the scanner on two T1 boards of 24 channels each. Its input is the [HIZ] section of
// Velim.INI and the voice channels already in the profile; its output goes into the same profile.
class HizScan : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=digital\nSpan=t1\n"
                                  "[Board2]\nKind=digital\nSpan=t1\n"),
              "");
    simboard::Reset();
  }
  void Hiz(const std::string& section) {
    velimtest::WriteFile(windir + "/Velim.INI", "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n" +
                                                    section);
  }
  // 'count' voice channels of board 1 that may still be linked to a trunk.
  void FreeVoices(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "dxxxB1C" + std::to_string(i + 1);
      ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DxMedia, i, REGID_DialogicDevName, name.c_str()));
      // An undefined trunk type marks the voice channel as not yet linked; the scanner replaces it
      // with the trunk type when it takes the channel.
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4DxMedia, i, REGID_RestrictListenTrunkTechType, TECHTYPE_Undefined));
    }
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, count));
  }
  int Scan(bool* ok) {
    CR4HizTrunkScanner scanner;
    *ok = scanner.Scan(profile);
    int count = 0;
    // A scan that wrote no device count is reported as 0, so success has to be read from 'ok'.
    return profile.GetTechInt(TECHTYPE_R4HizTrunk, REGID_DevCount, &count) ? count : 0;
  }
};

// The first number in the INI line is the user side, whose 24 channels become devices; the second
// supplies the partner slots. The text after # does not end up in the protocol.
TEST_F(HizScan, TheUserSideBoardsChannelsBecomeLinkedDevices) {
  Hiz("[HIZ]\n1 2 ISDN # tapped span\n");
  FreeVoices(24);
  bool ok = false;
  EXPECT_EQ(Scan(&ok), 24);
  ASSERT_TRUE(ok) << LastText();
  char text[128] = "";
  int needed = 0;
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4HizTrunk, 0, REGID_Protocol, text, sizeof text, &needed));
  EXPECT_STREQ(text, kPair);
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4HizTrunk, 23, REGID_DevName, text, sizeof text, &needed));
  EXPECT_STREQ(text, "R4HizTrunkDtiB1T24");
  int v = 0;
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4HizTrunk, 2, REGID_R4HizPartnerScBusSlot, &v));
  // Index 2 is channel 3, so its partner is time slot 3 of the other board.
  EXPECT_EQ(v, simboard::TransmitSlot("dtiB2T3"));
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4DxMedia, 5, REGID_RestrictListenTrunkTechType, &v));
  EXPECT_EQ(v, TECHTYPE_R4HizTrunk);
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4DxMedia, 5, REGID_RestrictListenTrunkTechIndex, &v));
  // Voice channels and trunks are linked in order, so voice channel 5 points to trunk 5.
  EXPECT_EQ(v, 5);

  // Both flags start at the opposite of the expected values, so IsHiz must write them.
  bool listed = false, user = true;
  ASSERT_TRUE(CR4HizTrunkScanner::IsHiz(2, &listed, &user, nullptr, 0));
  EXPECT_TRUE(listed);
  EXPECT_FALSE(user) << "board 2 is the network side: no devices of its own";
}

// The short case offers 23 voice channels for the 24 that a T1 span needs. A missing section, in
// contrast, is no error and yields no devices.
TEST_F(HizScan, SectionsThatCannotBeScanned) {
  struct Case {
    const char* name;
    std::string section;
    int voices;
    bool ok;
    int code;  // 0: no error
  };
  const Case cases[] = {
      {"no [HIZ] section", "", 24, true, 0},
      {"fewer free voice channels than channels", "[HIZ]\n1 2 ISDN\n", 23, false, 21},
      {"a section over 512 bytes", "[HIZ]\n" + std::string(40, '#') + "\n" +
                                       [] {
                                         std::string s;
                                         // Ten lines of 14 bytes and fifty of 15 make 890 bytes,
                                         // well over 512 even without the heading and the line of
                                         // # signs.
                                         for (int i = 0; i < 60; ++i) s += "3 4 PROTOCOL" + std::to_string(i) + "\n";
                                         return s;
                                       }(),
       24, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on a newly created profile, so links and counts from the case before do not
    // carry over.
    ASSERT_TRUE(profile.Create());
    Hiz(c.section);
    FreeVoices(c.voices);
    bool ok = !c.ok;
    const int count = Scan(&ok);
    EXPECT_EQ(ok, c.ok) << LastText();
    // The count is checked just for a successful scan; what a failed one leaves in the profile is
    // not laid down here.
    if (c.ok) {
      EXPECT_EQ(count, 0);
    }
    if (c.code) {
      EXPECT_EQ(LastError(), FileToHelpIndex("R4HizTrunkScanner", c.code)) << LastText();
    }
  }
}

}  // namespace
