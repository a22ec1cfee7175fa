// Pictures of the start-up windows: the splash and the welcome dialog.
#include <QSplashScreen>
#include <QTest>

#include "qeltest/gui.h"
#include "welcome_dialog.h"

namespace {

using StartupScreenshots = qeltest::GuiTest;

// Each window is shown and exposed before its picture is taken: show() only asks for a window, so
// an ASSERT ends the test when it never appears, and a picture is never taken of nothing.
TEST_F(StartupScreenshots, SplashAndWelcome) {
  std::unique_ptr<QSplashScreen> splash(wb::CreateSplash());
  splash->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.get()));
  EXPECT_TRUE(qeltest::screenshot(splash.get(), QStringLiteral("workbench_splash")));
  wb::CWelcomeDlg welcome(nullptr);
  welcome.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
  EXPECT_TRUE(qeltest::screenshot(&welcome, QStringLiteral("workbench_welcome")));
}

}  // namespace
