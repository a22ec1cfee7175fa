// The rules of every program's windows, on the entry's 640 x 480 screen:
// windows open inside it, and F1 in a dialog presses its Help button.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "help_window.h"
#include "qeltest/gui.h"

namespace {

// The area every expected size and place below is computed from; SetUp first checks that the real
// screen has it.
const QRect kScreen(0, 0, 640, 480);

class WindowRules : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no size is ever compared against
    // a screen of another shape.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kScreen) << "the entry's small screen";
  }
  // F1 in the active 'window', given through the window system, on 'focus'
  // when one is named.
  static void PressF1(QWidget* window, QWidget* focus = nullptr) {
    // The window has to be shown before the key is sent, because windowHandle() is null until the
    // native window exists. One still visible from an earlier press is used as it is.
    if (!window->isVisible()) window->show();
    window->activateWindow();
    // A failure here returns from PressF1 only; the calling test runs on to its own checks.
    ASSERT_TRUE(qeltest::wait_for([window] { return QApplication::activeWindow() == window; }, "the window active"));
    if (focus) focus->setFocus();
    // The key goes to the native window rather than to a widget, so Qt itself picks the focus
    // widget and tries the shortcuts, as it does for a real key press.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
  }
};

TEST_F(WindowRules, WindowsOpenInsideTheScreen) {
  struct Case {
    const char* what;
    bool dialog;
    QRect asked;
    bool placed;  // the program chose the place
  };
  const Case cases[] = {
      {"a window larger than the screen", false, {0, 0, 900, 640}, false},
      {"a dialog taller than the screen", true, {0, 0, 500, 600}, false},
      {"a window placed partly past the bottom right corner", false, {500, 400, 300, 200}, true},
      {"a dialog placed off the screen", true, {3000, 2000, 300, 200}, true},
      {"a window placed before the top left corner", false, {-40, -30, 300, 200}, true},
      {"a window wider than the screen placed inside it", false, {20, 30, 800, 300}, true},
      {"a window that fits where it was placed", false, {20, 30, 200, 100}, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> window(c.dialog ? new QDialog : new QWidget);
    window->resize(c.asked.size());
    // move() sets Qt::WA_Moved, the mark by which KeepOnScreen tells a place chosen by the
    // program. Without the call the window may be shrunk but is not moved by the rules.
    if (c.placed) window->move(c.asked.topLeft());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.what;
    EXPECT_TRUE(qeltest::on_screen(window.get())) << c.what;
    // The width and height the window frame adds, measured once the window is exposed, since the
    // frame is not known before.
    const QSize border = window->frameGeometry().size() - window->size();
    // boundedTo takes the smaller width and the smaller height separately. Without a border, 900 x
    // 640 becomes 640 x 480, 500 x 600 becomes 500 x 480 and 800 x 300 becomes 640 x 300.
    EXPECT_EQ(window->size(), c.asked.size().boundedTo(kScreen.size() - border)) << c.what << ": shrunk only to fit";
    // The place must be kept only when the whole frame fits there: 200 x 100 at (20, 30) does,
    // while 800 x 300 at the same point reaches past the right edge and may be moved.
    if (c.placed && kScreen.contains(QRect(c.asked.topLeft(), c.asked.size() + border))) {
      EXPECT_EQ(window->pos(), c.asked.topLeft()) << c.what << ": kept its place";
    }
  }
}

TEST_F(WindowRules, AMinimumLargerThanTheScreenStartsAtItsCorner) {
  QWidget window;
  window.setMinimumSize(700, 500);
  window.move(100, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // 700 x 500 cannot be shrunk below its minimum, so it must overhang the 640 x 480 screen.
  // Starting at the corner leaves the overhang at the right and bottom.
  EXPECT_EQ(window.frameGeometry().topLeft(), kScreen.topLeft());
  EXPECT_EQ(window.size(), QSize(700, 500));
}

TEST_F(WindowRules, AWindowShownAgainComesBackInside) {
  QWidget window;
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.hide();
  // Moved while hidden, the window would reach to (900, 650). The next show() sends a new Show
  // event, and that is where it is brought back.
  window.move(600, 450);
  window.show();
  EXPECT_TRUE(qeltest::on_screen(&window));
}

// Each kind of Help button a dialog may have, and those F1 must not press.
TEST_F(WindowRules, F1PressesTheDialogsOwnEnabledHelpButton) {
  struct Case {
    const char* what;
    // Builds the button inside the dialog and returns the one whose clicks are counted; the dialog
    // owns it, directly or through a child.
    std::function<QAbstractButton*(QDialog&)> add;
    bool pressed;
  };
  auto pushButton = [](const char* text, bool shown = true, bool enabled = true) {
    // Captures by value, because the arguments of pushButton are gone by the time the case runs.
    return [=](QDialog& d) {
      auto* b = new QPushButton(text, &d);
      b->setVisible(shown);
      b->setEnabled(enabled);
      return static_cast<QAbstractButton*>(b);
    };
  };
  const Case cases[] = {
      {"a button box's Help button", [](QDialog& d) {
         auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, &d);
         return static_cast<QAbstractButton*>(box->button(QDialogButtonBox::Help));
       }, true},
      {"a push button \"&Help\"", pushButton("&Help"), true},
      {"a push button \"Help\"", pushButton("Help"), true},
      {"a hidden Help button", pushButton("&Help", false), true},
      {"a disabled Help button", pushButton("&Help", true, false), false},
      {"a push button \"Help &Topics\"", pushButton("Help &Topics"), false},
      {"the Help button of a dialog inside the dialog", [](QDialog& d) {
         // The inner dialog is a child of the outer one, so a search through all descendants would
         // find its button; the expected count of 0 shows that it is not taken.
         auto* inner = new QDialog(&d);
         return static_cast<QAbstractButton*>(new QPushButton("&Help", inner));
       }, false},
  };
  for (const Case& c : cases) {
    QDialog dialog;
    new QVBoxLayout(&dialog);
    // Gives the focus a place other than the Help button, so F1 has to travel from a child widget
    // up to the dialog.
    dialog.layout()->addWidget(new QLineEdit);
    QAbstractButton* button = c.add(dialog);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    PressF1(&dialog, dialog.findChild<QLineEdit*>());
    EXPECT_EQ(clicked.count(), c.pressed ? 1 : 0) << c.what;
  }
}

TEST_F(WindowRules, HelpBoundNearerTheFocusWinsOverTheHelpButton) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* page = new QWidget;
  // The page is an ancestor of this field but not of 'outside', so the help bound to the page is
  // nearer for one focus and out of reach for the other.
  auto* inPage = new QLineEdit(page);
  auto* outside = new QLineEdit;
  auto* help = new QPushButton("&Help");
  for (QWidget* w : {page, static_cast<QWidget*>(outside), static_cast<QWidget*>(help)}) layout->addWidget(w);
  int bound = 0;
  qthelp::BindHelpKey(page, [&] { ++bound; });
  QSignalSpy clicked(help, &QAbstractButton::clicked);

  // Both counters run on through the two presses: after this one they are 1 and 0, after the
  // second 1 and 1.
  PressF1(&dialog, inPage);
  EXPECT_EQ(bound, 1) << "the page's own help";
  EXPECT_EQ(clicked.count(), 0);
  PressF1(&dialog, outside);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(clicked.count(), 1) << "outside the page, the Help button";
}

// A dialog without help of its own, as a dialog opened from another's
// button, gives F1 to the window that owns it.
TEST_F(WindowRules, ADialogWithoutHelpPassesF1ToItsOwner) {
  QDialog owner;
  auto* help = new QPushButton("&Help", &owner);
  // Declared after its owner so that it is destroyed first and leaves the owner's list of
  // children; the owner would otherwise delete an object on the stack.
  QDialog inner(&owner);
  auto* field = new QLineEdit(&inner);
  QSignalSpy clicked(help, &QAbstractButton::clicked);
  // PressF1 shows only the window it is given, so the owner is shown here.
  owner.show();
  PressF1(&inner, field);
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(WindowRules, WithoutHelpF1ReachesTheWindowsOwnShortcut) {
  QWidget window;
  auto* field = new QLineEdit(&window);
  auto* guide = new QAction("&Guide", &window);
  guide->setShortcut(QKeySequence::HelpContents);
  // Being the action's parent is not enough: a shortcut works only through a widget the action was
  // added to.
  window.addAction(guide);
  QSignalSpy triggered(guide, &QAction::triggered);
  PressF1(&window, field);
  EXPECT_EQ(triggered.count(), 1);
}

}  // namespace
