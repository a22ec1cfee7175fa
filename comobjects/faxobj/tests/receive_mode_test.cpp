// The polling mode a customer gives Receive becomes the device's receive mode.
#include "documents/receive_mode.h"
#include "faxobj.h"

#include <gtest/gtest.h>

namespace {

// Values outside the named poll modes, here 7 and -1, must fall back to the normal mode just as
// POLL_DISABLED does.
TEST(FaxReceiveMode, PollModesMapToTheDevicesReceiveModes) {
  const struct {
    long pollMode;
    CFaxDev::FAXRECEIVEMODE expected;
  } cases[] = {
      {POLL_AFTERRECEIVE, CFaxDev::FAXRECEIVEMODE_Alternate},
      {POLL_IMMEDIATELY, CFaxDev::FAXRECEIVEMODE_Poll},
      {POLL_DISABLED, CFaxDev::FAXRECEIVEMODE_Normal},
      {7, CFaxDev::FAXRECEIVEMODE_Normal},
      {-1, CFaxDev::FAXRECEIVEMODE_Normal},
  };
  for (const auto& c : cases) EXPECT_EQ(ReceiveModeFor(c.pollMode), c.expected) << c.pollMode;
  // The numbers are pinned too, so renumbering the enum fails here even while the mapping above
  // still holds.
  EXPECT_EQ(CFaxDev::FAXRECEIVEMODE_Alternate, 2);
  EXPECT_EQ(CFaxDev::FAXRECEIVEMODE_Poll, 3);
  EXPECT_EQ(CFaxDev::FAXRECEIVEMODE_Normal, 1);
}

}  // namespace
