// Board hot-swap through the simulated administration service: a removed
// board's voice channels become unavailable and come back when it is put in
// again, cycle after cycle, with nothing left over. A program of its own:
// whether the service answers is asked once per process.
#include <cstdlib>
#include <string>

#include "dxmedia_support.h"
#include "sim/admin_scenario.h"
#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "velim/devlink.h"
#include "velim/multicast.h"
#include "velim/r4hotswapsource.h"

using namespace dxtest;

namespace {

class BoardRemoval : public DxFixture {
 protected:
  void SetUp() override {
    DxFixture::SetUp();
    // The service's library comes after the simulated vendor libraries.
    const std::string path = std::string(std::getenv("QEL_LIBPATH")) + ":" + std::getenv("QEL_ADMIN_LIBS");
    setenv("QEL_LIBPATH", path.c_str(), 1);
    // The stand-in device manager's link lacks the multicast manager's part.
    DevLink link;
    link.SubscribeMulticast = [](CDev& dev, const char* group, const char* interest) {
      return CMulticastMgr::Subscribe(&dev, group, interest);
    };
    link.MulticastKind = [](const CEvent& event, bool* isMulticast, MULTICAST* kind) {
      auto* mc = dynamic_cast<const CMulticastEvent*>(&event);
      int type = MULTICAST_Undefined;
      *isMulticast = mc != nullptr;
      if (mc) mc->GetType(&type);
      *kind = static_cast<MULTICAST>(type);
      return true;
    };
    SetDevLink(link);
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(profile.SetDevMulticastGroup(TECHTYPE_R4DxMedia, i, "dxxxB1", CMulticastMgr::kHotswapInterest));
  }
  void TearDown() override {
    CMulticastMgr::Shutdown();
    DxFixture::TearDown();
  }
  bool AllIn(CDev* a, CDev* b, DEVSTATE state) {
    return devtest::PumpUntil([&] { return a->GetState() == state && b->GetState() == state; });
  }
};

// First in the program: the probe runs once per process, on first asking.
// It listens and stops again, and answers from that.
TEST_F(BoardRemoval, TheServiceIsProbedByListeningOnce) {
  bool supported = false;
  ASSERT_TRUE(CR4HotswapMulticastSource::IsSupported(&supported));
  EXPECT_TRUE(supported);
  EXPECT_EQ(simadmin_stops(), 1) << "the probe listened and stopped";
  EXPECT_EQ(simadmin_consumers(), 0);
  ASSERT_TRUE(CR4HotswapMulticastSource::IsSupported(&supported));
  EXPECT_EQ(simadmin_stops(), 1) << "the answer is kept";
}

TEST_F(BoardRemoval, ASourceThatCannotStopKeepsListening) {
  CR4HotswapMulticastSource source;
  ASSERT_TRUE(source.Start());
  EXPECT_EQ(simadmin_listening(), 1);
  simadmin_refuse_stop(true);
  EXPECT_FALSE(source.Stop());
  EXPECT_EQ(simadmin_listening(), 1);
  EXPECT_EQ(simadmin_consumers(), 1) << "the consumer is kept";
  simadmin_refuse_stop(false);
  EXPECT_TRUE(source.Stop());
  EXPECT_EQ(simadmin_consumers(), 0);
  EXPECT_TRUE(source.Stop()) << "not listening";
}

TEST_F(BoardRemoval, DevicesLeaveAndComeBackWithTheirBoard) {
  CR4DxMedia* first = Open(0);
  CR4DxMedia* second = Open(1);
  ASSERT_TRUE(first && second) << LastText();
  EXPECT_EQ(simadmin_listening(), 1) << "one source for the group";
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(simadmin_remove_board(1));
    ASSERT_TRUE(AllIn(first, second, DEVSTATE_Unavailable)) << LastText();
    EXPECT_EQ(simsrl_open_now("dxxxB1C1"), 0) << "the removed board's channel is closed";
    ASSERT_TRUE(simadmin_insert_board(1));
    ASSERT_TRUE(AllIn(first, second, DEVSTATE_Idle)) << LastText();
    EXPECT_EQ(simsrl_open_now("dxxxB1C1"), 1);
    EXPECT_EQ(simsrl_open_now("dxxxB1C2"), 1);
    EXPECT_EQ(simadmin_consumers(), 1);
  }
  EXPECT_EQ(simsrl_opens_total("dxxxB1C1"), 4) << "one open per insertion, none left behind";
  // The board's other devices heard nothing of a board they are not on.
  ASSERT_TRUE(simadmin_remove_board(2));
  ASSERT_TRUE(simadmin_drain(3000));
  devtest::PumpFor(200);
  EXPECT_EQ(first->GetState(), DEVSTATE_Idle);
}

}  // namespace
