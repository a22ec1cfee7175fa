// The board switching object with no routing service: the mailslot thread
// gives up, and a command ends at once with "@E mailslot not open".
#include "icr_fixture.h"

namespace {

using namespace icrtest;

class IcrWithoutService : public IcrFixture {
 protected:
  static void SetUpTestSuite() { SetUpMachine(false, {}, ""); }
  static void TearDownTestSuite() { TearDownMachine(); }
};

TEST_F(IcrWithoutService, CommandsAreNotSentAndTheMemberEnds) {
  EXPECT_EQ(icr->Route(0, 1, 2, 3, 4), S_OK);
  EXPECT_TRUE(log_->WaitFor("@E Unable to open mailslot \\\\.\\mailslot\\IcrSvcRegistrar"));
  EXPECT_TRUE(log_->WaitFor("@E mailslot not open"));
  EXPECT_TRUE(sink.events.empty());
}

}  // namespace
