// The simulated phone control's call-progress dialog, for a person to look at.
#include "simback/qt_cpa_dialog.h"

#include "qeltest/gui.h"

namespace {

class SimBackScreenshots : public qeltest::GuiTest {};

TEST_F(SimBackScreenshots, CallProgressDialog) {
  simback::QtCpaDialog dialog({"5551000", simback::kCpaInitialChoice});
  EXPECT_TRUE(qeltest::screenshot(&dialog, "simback_cpa_dialog"));
}

}  // namespace
