/*
 * Drives the help window with keys and clicks sent to its QWindow rather than to its widgets, so
 * that modal blocking applies as it does to real input. PressHelpKey reports the page F1 brings
 * up, and ExpectHelpKeyPressesHelp compares it with the page from a click. ExpectUsableBeside
 * scrolls, follows a link and closes the help in that order, so it ends with the window hidden and
 * a caller that goes on using the help must show it again.
 */
#include "help_checks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWindow>
#include <cstdlib>

#include "help_window.h"
#include "qeltest/gui.h"

namespace qthelptest {
namespace {

// Null before the help window exists, and also before its first show has created the native
// window.
QWindow* HelpWindowHandle() {
  qthelp::HelpWindow* help = qthelp::Window();
  return help ? help->windowHandle() : nullptr;
}

void Key(Qt::Key key) { QTest::keyClick(HelpWindowHandle(), key); }

// A click at a point of 'widget', given to the help window as the window
// system gives it.
void Click(QWidget* widget, QPoint at) {
  // The point is in the widget's coordinates while the QWindow expects its own, hence mapTo, which
  // needs 'widget' to lie inside the help window.
  QTest::mouseClick(HelpWindowHandle(), Qt::LeftButton, {}, widget->mapTo(qthelp::Window(), at));
}

// The middle of the first link shown at the top of the page; none gives
// (-1, -1).
QPoint FirstLink(QTextBrowser* browser) {
  for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) {
        QTextCursor at(browser->document());
        // The middle of the link's text: a fragment at position 10 with length 8 gives 14.
        at.setPosition(it.fragment().position() + it.fragment().length() / 2);
        const QRect r = browser->cursorRect(at);
        // The cursor's rectangle is in viewport coordinates, so a link scrolled out of view fails
        // the test. Only the first link is judged; a later one in view is not sought.
        return browser->viewport()->rect().contains(r.center()) ? r.center() : QPoint(-1, -1);
      }
  return {-1, -1};
}

// The scroll bar's page-down area below its handle.
QPoint PageDownArea(QScrollBar* bar) {
  // The scroll bar's own initStyleOption is protected, so the fields the style needs to place the
  // handle are copied by hand.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.subControls = QStyle::SC_All;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, bar).center();
}

}  // namespace

BuiltGuide::BuiltGuide() {
  const char* build = std::getenv("QEL_BUILD_DIR");
  // A constructor cannot use the fatal ASSERT form, so it runs on after a failure; the null
  // pointer must therefore be replaced before a string is made from it.
  EXPECT_NE(build, nullptr) << "QEL_BUILD_DIR names the build whose guide is read";
  const std::string root = build ? build : "";
  folder_ = root + "/share/qel/help";
  qelinstall::SetInstallationRoot(root);
}

// The root that was set before the object is not put back, so two of these must not overlap.
BuiltGuide::~BuiltGuide() { qelinstall::SetInstallationRoot(""); }

qelinstall::HelpTarget BuiltGuide::Page(const std::string& name, const std::string& section) const {
  return {folder_ + "/" + name, section};
}

qelinstall::HelpTarget PressHelpKey(QWidget* window) {
  // ShownPage answers empty for a hidden window, so a page left over from earlier cannot pass for
  // the result of this key press.
  if (qthelp::Window()) qthelp::Window()->hide();
  window->activateWindow();
  // Not QTest::qWaitForWindowActive: a window counts as active while a
  // window that belongs to it, as the help does, has the focus.
  qeltest::wait_for([window] { return QApplication::activeWindow() == window->window(); },
                    "the window active, as shortcuts need");
  // The key goes to the native window, so 'window' must be a top-level widget that has been shown.
  QTest::keyClick(window->windowHandle(), Qt::Key_F1);
  return qthelp::ShownPage();
}

qelinstall::HelpTarget ExpectHelpKeyPressesHelp(QWidget* dialog) {
  const std::string title = dialog->windowTitle().toStdString();
  QAbstractButton* button = qthelp::HelpButton(dialog);
  EXPECT_NE(button, nullptr) << "a Help button in " << title;
  if (!button) return {};
  // Created before the key press and read before the click below, so the count covers F1 alone.
  QSignalSpy pressed(button, &QAbstractButton::clicked);
  const qelinstall::HelpTarget byKey = PressHelpKey(dialog);
  EXPECT_EQ(pressed.count(), 1) << "F1 pressed the Help button of " << title;
  // Hidden again so that the second answer comes from the click. If neither way shows a page, both
  // are empty and compare equal, which leaves the returned page for the caller to check.
  if (qthelp::Window()) qthelp::Window()->hide();
  button->click();
  const qelinstall::HelpTarget byButton = qthelp::ShownPage();
  EXPECT_EQ(byKey, byButton) << "F1 and Help in " << title;
  return byButton;
}

void ExpectUsableBeside(QWidget* dialog) {
  qthelp::HelpWindow* help = qthelp::Window();
  ASSERT_TRUE(help && help->isVisible()) << "the help window is open";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  QTextBrowser* page = help->Browser();
  QScrollBar* bar = page->verticalScrollBar();
  // Page Down and the click on the bar must each find room to scroll: with a page step of 500 the
  // range has to reach 1000.
  ASSERT_GE(bar->maximum(), 2 * bar->pageStep()) << "a page of some screens";
  auto stillModal = [dialog](const char* after) {
    EXPECT_TRUE(dialog->isVisible()) << "the dialog is open after " << after;
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the dialog is modal after " << after;
  };

  Key(Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0) << "Home shows the page's top";
  const int top = bar->value();
  Key(Qt::Key_PageDown);
  const int down = bar->value();
  EXPECT_GT(down, top) << "Page Down scrolls";
  Click(bar, PageDownArea(bar));
  EXPECT_GT(bar->value(), down) << "a click below the scroll bar's handle scrolls";
  stillModal("scrolling");

  // Back to the top, because the scrolling above can have moved the first link out of view, where
  // FirstLink does not accept it.
  Key(Qt::Key_Home);
  const QUrl before = page->source();
  const QPoint link = FirstLink(page);
  ASSERT_NE(link, QPoint(-1, -1)) << "a link at the top of " << before.toString().toStdString();
  Click(page->viewport(), link);
  EXPECT_NE(page->source(), before) << "a click on a link opens its page";
  stillModal("following a link");

  Key(Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible()) << "Esc closes the help window";
  stillModal("closing the help");
}

}  // namespace qthelptest
