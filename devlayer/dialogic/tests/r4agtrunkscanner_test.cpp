// The analog trunk scanner over the simulated board inventory, and the
// pairing of trunks, voice channels and fax channels after the scan.
#include <string>

#include "../../core/tests/layer_env.h"
#include "../../core/tests/sim_libs.h"
#include "profile_text.h"
#include "sim/board.h"
#include "velim/enum_names.h"
#include "velim/r4agtrunkenumerator.h"
#include "velim/r4agtrunkscanner.h"
#include "velim/r4dxmediascanner.h"
#include "velim/r4fxfaxscanner.h"

namespace {

// Two analog boards of four lines; board 1 has a fax resource on every channel.
constexpr const char* kTwoBoards =
    "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"
    "[Board2]\nKind=analog\nChannels=4\n";

class R4AgTrunkScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_TRUE(profile.Create());
    Configure(kTwoBoards);
  }
  void TearDown() override {
    CScanMgr::Reset();
    simboard::Reset();
    LayerEnv::TearDown();
  }
  void Configure(const char* inventory) {
    ASSERT_EQ(simboard::Configure(inventory), "");
    simboard::Reset();
  }
  // Registers the voice channel, fax and trunk scanners (as chosen) and scans.
  bool ScanAll(bool media, bool fax) {
    if (media) {
      EXPECT_TRUE(CScanMgr::RegisterScanner(mediaScanner, monitor));
    }
    if (fax) {
      EXPECT_TRUE(CScanMgr::RegisterScanner(faxScanner, monitor));
    }
    EXPECT_TRUE(CScanMgr::RegisterScanner(trunkScanner, monitor));
    return CScanMgr::Scan(profile, monitor);
  }
  int Int(TECHTYPE tech, int index, REGID id) {
    int v = -99;
    EXPECT_TRUE(profile.GetDevInt(tech, index, id, &v));
    return v;
  }
  // A device entry of the given listen type on (board, channel).
  void WriteDev(TECHTYPE tech, int index, int board, int channel, LISTENTYPE listen) {
    ASSERT_TRUE(profile.SetDevInt(tech, index, REGID_BoardIndex, board));
    ASSERT_TRUE(profile.SetDevInt(tech, index, REGID_SubDevIndex, channel));
    ASSERT_TRUE(profile.SetDevInt(tech, index, REGID_ListenType, listen));
    ASSERT_TRUE(profile.SetTechInt(tech, REGID_DevCount, index + 1));
  }

  CTechProfile profile;
  CQuietScanMonitor monitor;
  CR4DxMediaScanner mediaScanner;
  CR4FxFaxScanner faxScanner;
  CR4AgTrunkScanner trunkScanner;
};

TEST_F(R4AgTrunkScan, TrunksVoiceAndFaxChannelsArePairedByBoardAndChannel) {
  ASSERT_TRUE(ScanAll(true, true)) << LastText();
  EXPECT_EQ(dialogictest::ProfileText(profile), dialogictest::ReadGolden("r4agtrunk_two_boards_paired.txt"));
  EXPECT_EQ(Errors(), 0) << LastText();
  // Every restricted partner index is filled: no -1 is left.
  EXPECT_EQ(dialogictest::ProfileText(profile).find("TechIndex = -1"), std::string::npos);
}

// Channels are trunks by their line interface; the entries follow the bus.
TEST_F(R4AgTrunkScan, WhichChannelsAreTrunksAndWhatTheyGet) {
  struct Case {
    const char* inventory;
    int trunks;
    bool slot;  // a transmit slot and the caller-ID entries are written
  };
  const Case cases[] = {
      {"[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=8\n", 8, true},
      {"[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nBus=peb\n", 4, false},
      {"[Simulator]\nControl=off\n[Board1]\nKind=digital\nSpan=t1\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inventory);
    Configure(c.inventory);
    ASSERT_TRUE(profile.Create());
    ASSERT_TRUE(trunkScanner.Scan(profile)) << LastText();
    int count = 0;
    ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4AgTrunk, REGID_DevCount, &count));
    EXPECT_EQ(count, c.trunks);
    if (!count) continue;
    bool exists = !c.slot;
    ASSERT_TRUE(profile.DevIdExists(TECHTYPE_R4AgTrunk, 0, REGID_ScBusTransmitSlot, &exists));
    EXPECT_EQ(exists, c.slot);
    ASSERT_TRUE(profile.DevIdExists(TECHTYPE_R4AgTrunk, 0, REGID_ANISupported, &exists));
    EXPECT_EQ(exists, c.slot);
    EXPECT_EQ(Int(TECHTYPE_R4AgTrunk, 0, REGID_ListenType), c.slot ? LISTENTYPE_Free : LISTENTYPE_Fixed);
    ASSERT_TRUE(profile.DevIdExists(TECHTYPE_R4AgTrunk, 0, REGID_R4AgIsD42, &exists));
    EXPECT_FALSE(exists);
  }
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST_F(R4AgTrunkScan, TrunksWithoutVoiceChannelsPairNothing) {
  ASSERT_TRUE(ScanAll(false, false)) << LastText();
  EXPECT_EQ(Int(TECHTYPE_R4AgTrunk, 0, REGID_RestrictListenMediaTechIndex), -1);
  EXPECT_EQ(Errors(), 0) << LastText();
}

// An excluded fax technology gives no fax restriction; a missing partner
// keeps -1 after its report and the pairing goes on.
TEST_F(R4AgTrunkScan, MissingFaxPartnerKeepsMinusOne) {
  ASSERT_TRUE(ScanAll(true, false)) << LastText();
  EXPECT_EQ(Int(TECHTYPE_R4AgTrunk, 0, REGID_RestrictListenFaxTechIndex), -1);
  EXPECT_EQ(Int(TECHTYPE_R4AgTrunk, 0, REGID_RestrictListenMediaTechIndex), 0);
  EXPECT_EQ(Int(TECHTYPE_R4DxMedia, 7, REGID_RestrictListenTrunkTechIndex), 7);
}

TEST_F(R4AgTrunkScan, PairingPicksTheFirstPartnerAndRefusesUnknownListenTypes) {
  const TECHTYPE trunk = TECHTYPE_R4AgTrunk, media = TECHTYPE_R4DxMedia;
  WriteDev(trunk, 0, 1, 2, LISTENTYPE_Free);
  ASSERT_TRUE(profile.SetDevInt(trunk, 0, REGID_RestrictListenMediaTechType, media));
  ASSERT_TRUE(profile.SetDevInt(trunk, 0, REGID_RestrictListenMediaTechIndex, -1));
  WriteDev(media, 0, 1, 1, LISTENTYPE_Free);
  WriteDev(media, 1, 1, 2, LISTENTYPE_Free);
  WriteDev(media, 2, 1, 2, LISTENTYPE_Free);
  ASSERT_TRUE(trunkScanner.DoPostScan()) << LastText();
  EXPECT_EQ(Int(trunk, 0, REGID_RestrictListenMediaTechIndex), 1);

  // A fixed listen to the voice channel gets the partner's index too.
  WriteDev(trunk, 1, 1, 1, LISTENTYPE_Fixed);
  ASSERT_TRUE(profile.SetDevInt(trunk, 1, REGID_FixedListenTechType, media));
  ASSERT_TRUE(profile.SetDevInt(trunk, 1, REGID_FixedListenTechIndex, -1));
  ASSERT_TRUE(trunkScanner.DoPostScan()) << LastText();
  EXPECT_EQ(Int(trunk, 1, REGID_FixedListenTechIndex), 0);

  WriteDev(media, 3, 1, 3, LISTENTYPE_None);
  EXPECT_FALSE(trunkScanner.DoPostScan());
  EXPECT_EQ(LastError(), FileToHelpIndex("R4AgScanner", 2));
  EXPECT_NE(LastText().find("Link(R4DxMedia to R4AgTrunk) invalid ListenType=0"), std::string::npos) << LastText();

  // A fixed-listen trunk without its partner ends the pairing.
  ASSERT_TRUE(profile.SetDevInt(media, 3, REGID_ListenType, LISTENTYPE_Free));
  ASSERT_TRUE(profile.SetDevInt(trunk, 1, REGID_SubDevIndex, 9));
  EXPECT_FALSE(trunkScanner.DoPostScan());
  EXPECT_NE(LastText().find("No partner found with TechType TECHTYPE_R4DxMedia, board index 1, and device index 9"),
            std::string::npos)
      << LastText();
}

TEST(R4AgTrunkNames, TechnologyAndNames) {
  CR4AgTrunkEnumerator walk;
  EXPECT_EQ(walk.GetTechType(), TECHTYPE_R4AgTrunk);
  EXPECT_EQ(walk.GetResType(), RESTYPE_Trunk);
  EXPECT_STREQ(walk.GetDevNamePrefix(), "R4AgTrunk");
  CR4AgTrunkScanner scanner;
  CR4AgTrunkScanner copy(scanner);
  EXPECT_EQ(copy.GetTechType(), TECHTYPE_R4AgTrunk);
  EXPECT_EQ(copy.GetResType(), RESTYPE_Trunk);
}

}  // namespace
