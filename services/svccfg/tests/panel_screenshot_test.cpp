// A picture of the control panel for a person to look at, with the service
// running: build-test/screenshots/svccfg_panel.png.
#include "panel_dialog.h"
#include "qeltest/gui.h"
#include "svccfg_test_support.h"

namespace {

using PanelScreenshot = SvcTest;

TEST_F(PanelScreenshot, RunningService) {
  StartFakeEngineService();
  PanelDialog panel;
  EXPECT_TRUE(qeltest::screenshot(&panel, "svccfg_panel"));
}

}  // namespace
