// A picture of the control panel for a person to look at, with the service
// running: build-test/screenshots/svccfg_panel.png.
#include "panel_dialog.h"
#include "svccfg_test_support.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

namespace {

// The one place that knows where pictures go.
void SaveScreenshot(QWidget& window, const QString& name) {
  QDir dir(QString::fromLocal8Bit(std::getenv("QEL_BUILD_DIR")) + "/screenshots");
  ASSERT_TRUE(dir.mkpath("."));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QString path = dir.filePath(name + ".png");
  ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
}

using PanelScreenshot = SvcTest;

TEST_F(PanelScreenshot, RunningService) {
  StartFakeEngineService();
  PanelDialog panel;
  SaveScreenshot(panel, "svccfg_panel");
}

}  // namespace
