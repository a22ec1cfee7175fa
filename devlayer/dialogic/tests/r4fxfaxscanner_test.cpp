// The fax scanner over the simulated board inventory: the profile it
// writes, compared as text, and which channels count as fax devices.
#include <sstream>
#include <string>

#include "../../core/tests/layer_env.h"
#include "../../core/tests/sim_libs.h"
#include "profile_text.h"
#include "sim/board.h"
#include "velim/enum_names.h"
#include "velim/r4fxfaxenumerator.h"
#include "velim/r4fxfaxscanner.h"

namespace {

// Two analog boards of four lines; the first two channels of board 1 carry fax.
constexpr const char* kFaxOnBoardOne =
    "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=2\n"
    "[Board2]\nKind=analog\nChannels=4\n";

// Starts each test with an empty profile and the inventory that has fax on board 1 only; Configure
// replaces the inventory where a test needs another.
class R4FxFaxScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_TRUE(profile.Create());
    Configure(kFaxOnBoardOne);
  }
  void TearDown() override {
    // The manager's registrations are shared by the whole process, so they must not reach the next
    // test.
    CScanMgr::Reset();
    simboard::Reset();
    LayerEnv::TearDown();
  }
  void Configure(const char* inventory) {
    ASSERT_EQ(simboard::Configure(inventory), "");
    // The inventory survives this call; the scans that follow find its boards.
    simboard::Reset();
  }
  int Scan() {
    CR4FxFaxScanner scanner;
    EXPECT_TRUE(scanner.Scan(profile));
    int count = 0;
    // Must succeed also when no fax channel was found, in which case the count is 0.
    EXPECT_TRUE(profile.GetTechInt(TECHTYPE_R4FxFax, REGID_DevCount, &count));
    return count;
  }
  CTechProfile profile;
};

TEST_F(R4FxFaxScan, FaxOnBoardOneMatchesTheGoldenProfile) {
  CR4FxFaxScanner scanner;
  CQuietScanMonitor monitor;
  ASSERT_TRUE(CScanMgr::RegisterScanner(scanner, monitor));
  // Runs through the manager as a real scan does, while the Scan helper calls the scanner
  // directly.
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor));
  EXPECT_EQ(dialogictest::ProfileText(profile), dialogictest::ReadGolden("r4fxfax_fax_on_board_one.txt"));
  EXPECT_EQ(Errors(), 0) << LastText();
}

// Which channels are fax devices follows the boards' fax resources.
TEST_F(R4FxFaxScan, OnlyChannelsWithAFaxResourceAreDevices) {
  // The second inventory gives 4 + 1 = 5 devices, the last being channel 1 of board 2: its other
  // three channels are voice only and take no index.
  struct Case {
    const char* inventory;
    int devices;
    const char* lastName;  // of the last device found
  };
  const Case cases[] = {
      {"[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n", 0, nullptr},
      {"[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"
       "[Board2]\nKind=analog\nChannels=4\nFaxChannels=1\n",
       5, "R4FxFaxB2C1"},
      {"[Simulator]\nControl=off\n[Board1]\nKind=conference\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inventory);
    Configure(c.inventory);
    // An empty profile for each case, so that devices of the previous inventory cannot be counted
    // again.
    ASSERT_TRUE(profile.Create());
    EXPECT_EQ(Scan(), c.devices);
    // Without devices there is no last name to look up.
    if (!c.lastName) continue;
    char name[32] = "";
    int needed = 0;
    // Indexes start at 0 and run on across boards, so the last device is at the count minus one.
    ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4FxFax, c.devices - 1, REGID_DevName, name, sizeof name, &needed));
    EXPECT_STREQ(name, c.lastName);
  }
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST(R4FxFaxNames, TechnologyAndNames) {
  CR4FxFaxEnumerator walk;
  EXPECT_EQ(walk.GetTechType(), TECHTYPE_R4FxFax);
  EXPECT_EQ(walk.GetResType(), RESTYPE_Fax);
  CR4FxFaxScanner scanner;
  // A copy must answer with the same technology and resource type as a scanner built afresh.
  CR4FxFaxScanner copy(scanner);
  EXPECT_EQ(copy.GetTechType(), TECHTYPE_R4FxFax);
  EXPECT_EQ(copy.GetResType(), RESTYPE_Fax);
}

}  // namespace
