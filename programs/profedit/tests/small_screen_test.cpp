// On the entry's small screen (640 x 480), smaller than the editor's own
// size, its main window, its Edit Multiple IDs dialog and the help window
// opened from it lie inside the screen.
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "help_checks.h"
#include "help_window.h"
#include "prof_edit_app.h"
#include "profile_files.h"
#include "profile_fixture.h"

namespace profedit_test {
namespace {

using SmallScreen = ProfileFolder;

TEST_F(SmallScreen, TheEditorItsDialogAndItsHelpOpenInsideTheScreen) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 640, 480)) << "the entry's screen";
  qthelptest::BuiltGuide guide;
  Write(profedit::kProfileText, TwoTechnologyProfile());
  profedit::CProfEditApp app(ProgramDir());
  app.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
  EXPECT_TRUE(qeltest::on_screen(&app)) << "the main window";
  ASSERT_TRUE(app.ShowWindowFile(profedit::WindowKind::Profile, false, false));
  qeltest::when_modal([&](QWidget* up) {
    EXPECT_TRUE(qeltest::on_screen(up)) << "Edit Multiple IDs";
    ASSERT_TRUE(qeltest::click(up, "9"));
    ASSERT_TRUE(qthelp::Window() && qthelp::Window()->isVisible()) << "the help window";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qthelp::Window()));
    EXPECT_TRUE(qeltest::on_screen(qthelp::Window())) << "the help window";
    qeltest::click(up, "2");
  });
  app.OnEditMultipleIds();
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace profedit_test
