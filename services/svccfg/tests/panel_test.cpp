// The control panel offscreen: its buttons for a running service, the stop
// with its question, and the not-installed service.
#include "panel_dialog.h"
#include "platform/debug.h"
#include "platform/service.h"
#include "service_control.h"
#include "svccfg_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "help_checks.h"
#include "help_window.h"
#include "qeltest/gui.h"

namespace {

class PanelTest : public SvcTest {
 protected:
  static QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
  static QString Text(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
  static std::vector<std::string> Enabled(QWidget& w) {
    std::vector<std::string> on;
    for (const char* n : {"install", "remove", "start", "stop", "show"})
      if (Button(w, n)->isEnabled()) on.push_back(n);
    return on;
  }
};

TEST_F(PanelTest, RunningServiceEnablesOnlyStopAndShow) {
  StartFakeEngineService();
  PanelDialog panel;
  EXPECT_EQ(Enabled(panel), (std::vector<std::string>{"stop", "show"}));
  EXPECT_EQ(Text(panel, "installStatus"), "Installed");
  EXPECT_EQ(Text(panel, "runStatus"), "Running");

  QTest::mouseClick(Button(panel, "show"), Qt::LeftButton);
  EXPECT_TRUE(FileAppears(work_ + "/shown"));

  QTest::mouseClick(Button(panel, "stop"), Qt::LeftButton);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0], std::make_pair(std::string("QEL Service"), std::string("Stop QEL Service, are you sure?")));
  ASSERT_TRUE(Reaches(SERVICE_STOPPED));
  panel.Refresh();
  EXPECT_EQ(Enabled(panel), (std::vector<std::string>{"install", "remove", "start"}));
  EXPECT_EQ(Text(panel, "runStatus"), "Stopped");
}

TEST_F(PanelTest, CancelledStopLeavesTheServiceRunning) {
  StartFakeEngineService();
  plat::SetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDCANCEL; });
  PanelDialog panel;
  QTest::mouseClick(Button(panel, "stop"), Qt::LeftButton);
  EXPECT_TRUE(Button(panel, "stop")->isEnabled());
  DWORD state = 0;
  ASSERT_TRUE(svc::QueryRunState(&state));
  EXPECT_EQ(state, SERVICE_RUNNING);
}

TEST_F(PanelTest, InstallFromANotInstalledService) {
  PanelDialog panel;
  EXPECT_EQ(Enabled(panel), (std::vector<std::string>{"install"}));
  EXPECT_EQ(Text(panel, "installStatus"), "Not installed");
  EXPECT_EQ(Text(panel, "runStatus"), "");
  QTest::mouseClick(Button(panel, "install"), Qt::LeftButton);
  EXPECT_EQ(Enabled(panel), (std::vector<std::string>{"install", "remove", "start"}));
  EXPECT_TRUE(boxes_.empty());
}

// F1 on the panel opens the service's section of the guide installed beside
// the program, in the program's help window.
TEST_F(PanelTest, HelpKeyOpensTheServicesSectionOfTheInstalledGuide) {
  const std::string help = work_ + "/root/share/qel/help";
  std::filesystem::create_directories(help);
  std::ofstream(help + "/index.html") << "<html></html>";
  std::ofstream(help + "/guide.html") << "<html><body><h2 id=\"service\">The service</h2></body></html>";
  std::ofstream(help + "/topics.txt") << "svccfg guide.html#service\n";
  qelinstall::SetInstallationRoot(work_ + "/root");
  PanelDialog panel;
  panel.show();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));  // shortcuts need an active window
  QTest::keyClick(&panel, Qt::Key_F1);
  qelinstall::SetInstallationRoot("");
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{help + "/guide.html", "service"}));
}

// The panel is modal, as the program shows it: F1 opens the service's
// section of the guide the build writes, which scrolls, follows a link and
// closes while the panel stays open.
TEST_F(PanelTest, HelpFromTheModalPanelIsUsableWhileItStaysOpen) {
  qthelptest::BuiltGuide guide;
  PanelDialog panel;
  qeltest::when_modal([&](QWidget* up) {
    EXPECT_EQ(qthelptest::PressHelpKey(up), guide.Page("workbench.html", "the-service-control-panel-svccfg"));
    qthelptest::ExpectUsableBeside(up);
    static_cast<QDialog*>(up)->reject();
  });
  panel.exec();
}

}  // namespace
