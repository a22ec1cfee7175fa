#include <unistd.h>

#include <QDialog>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>

#include "help_checks.h"
#include "help_window.h"
#include "qeltest/gui.h"

namespace {

// A guide of one long page under a temporary folder.
class HelpWindow : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char pattern[] = "/tmp/qthelpXXXXXX";
    folder_ = mkdtemp(pattern);
    std::ofstream(folder_ + "/index.html") << "<html><body><h1>Contents</h1></body></html>";
    std::ofstream page(folder_ + "/page.html");
    page << "<html><body><p><a href=\"index.html\">Contents</a></p>";
    for (int line = 0; line < 300; ++line) page << "<p>Line " << line << "</p>";
    page << "</body></html>";
    if (qthelp::Window()) qthelp::Window()->hide();
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    GuiTest::TearDown();
  }
  void ShowHelp() { ASSERT_TRUE(qthelp::ShowPage({folder_ + "/page.html", ""})); }
  // What the help window belongs to.
  static QWindow* Owner() { return qthelp::Window()->windowHandle()->transientParent(); }

  std::string folder_;
};

TEST_F(HelpWindow, HelpOpenedFromAModalDialogIsUsableWhileTheDialogStaysOpen) {
  QDialog dialog;
  qeltest::when_modal([&](QWidget* up) {
    ShowHelp();
    qthelptest::ExpectUsableBeside(up);
    up->close();
  });
  dialog.exec();
}

// Help left open from a plain window stays usable when a modal dialog
// comes up, and outlives a dialog it belonged to.
TEST_F(HelpWindow, HelpOpenBeforeAModalDialogStaysUsableAndOutlivesIt) {
  ShowHelp();
  auto dialog = std::make_unique<QDialog>();
  qeltest::when_modal([&](QWidget* up) {
    qthelptest::ExpectUsableBeside(up);
    ShowHelp();
    up->close();
  });
  dialog->exec();
  dialog.reset();
  EXPECT_TRUE(qthelp::Window()->isVisible()) << "the help outlives the dialog";
  EXPECT_EQ(Owner(), nullptr);
}

// A dialog over a dialog: the help belongs to the front one, then to the
// one left when it closes, then to none.
TEST_F(HelpWindow, HelpFollowsTheFrontModalDialog) {
  QDialog outer;
  QWindow* during = nullptr;
  QWindow* after = nullptr;
  qeltest::when_modal([&](QWidget* first) {
    ShowHelp();
    qeltest::when_modal([&](QWidget* second) {
      during = Owner();
      qthelptest::ExpectUsableBeside(second);
      ShowHelp();
      second->close();
    });
    QDialog inner(first);
    inner.exec();
    qeltest::wait_for([&] { return Owner() == first->windowHandle(); }, "the help back with the first dialog");
    after = Owner();
    qthelptest::ExpectUsableBeside(first);
    ShowHelp();
    first->close();
  });
  outer.exec();
  EXPECT_NE(during, nullptr);
  EXPECT_NE(during, outer.windowHandle());
  EXPECT_EQ(after, outer.windowHandle());
  qeltest::wait_for([] { return Owner() == nullptr; }, "the help with no dialog");
  EXPECT_TRUE(qthelp::Window()->isVisible());
}

}  // namespace
