// Ring events from the fake routing service, in a run of their own: the
// service sends them a fixed time after the object registered.
#include "icr_fixture.h"

namespace {

using namespace icrtest;

class IcrRings : public IcrFixture {
 protected:
  // A failure of ring 0 on board 1, then its recovery.
  static void SetUpTestSuite() { SetUpMachine(true, {"--rings", kRings}, "300 1 0 0\n600 1 0 1\n"); }
  static void TearDownTestSuite() { TearDownMachine(); }
};

TEST_F(IcrRings, RingFailureAndRecoveryFireRingStatusAndAreLogged) {
  EXPECT_TRUE(WaitForEvent(sink, "RingStatus(1,0,True)")) << ::testing::PrintToString(sink.events);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"RingStatus(1,0,False)", "RingStatus(1,0,True)"}));
  EXPECT_TRUE(log_->WaitFor("@W board:1 RingFailure(0)"));
  EXPECT_TRUE(log_->WaitFor("@W board:1 RingRecovery(0)"));
}

}  // namespace
