// With the board administration service answering, every voice channel the
// scanner writes joins the hot-swap group of its board. A program of its own:
// whether the service answers is asked once per process.
#include <cstdlib>
#include <string>

#include "../../core/tests/layer_env.h"
#include "../../core/tests/sim_libs.h"
#include "sim/board.h"
#include "velim/multicast.h"
#include "velim/r4dxmediascanner.h"

namespace {

class HotswapScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    velimtest::UseSimLibsFirst();
    // The service's library comes after the simulated vendor libraries.
    std::string path = std::string(std::getenv("QEL_LIBPATH")) + ":" + std::getenv("QEL_HOTSWAP_LIBS");
    setenv("QEL_LIBPATH", path.c_str(), 1);
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n"
                                  "[Board2]\nKind=analog\nChannels=4\n"),
              "");
    ASSERT_TRUE(profile.Create());
  }
  void TearDown() override {
    simboard::Reset();
    LayerEnv::TearDown();
  }
  std::string GroupText(int index, REGID id) {
    char text[64] = "";
    int needed = 0;
    EXPECT_TRUE(profile.CdDev(TECHTYPE_R4DxMedia, index) && profile.CdDown(REGID_MulticastGroups) &&
                profile.CdDown(ProfileNumber(0)) && profile.GetStr(id, text, sizeof text, &needed));
    return text;
  }
  CTechProfile profile;
};

TEST_F(HotswapScan, EachChannelJoinsTheGroupOfItsBoard) {
  CR4DxMediaScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile));
  const std::pair<int, const char*> devices[] = {{0, "dxxxB1"}, {3, "dxxxB1"}, {4, "dxxxB2"}, {7, "dxxxB2"}};
  for (auto [index, board] : devices) {
    SCOPED_TRACE(index);
    int groups = 0;
    ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4DxMedia, index, REGID_MulticastGroupCount, &groups));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(GroupText(index, REGID_MulticastGroupName), board);
    EXPECT_EQ(GroupText(index, REGID_MulticastGroupInterest), CMulticastMgr::kHotswapInterest);
  }
  EXPECT_EQ(Errors(), 0) << LastText();
}

}  // namespace
