// The harness of the windowed tests.
//
// A module with windows makes its test program with qel_qt_test_program
// (cmake/QelTargets.cmake). That program's main runs GoogleTest under a
// QApplication on Qt's offscreen platform (unless QT_QPA_PLATFORM names
// another), so `ctest -L gui` needs no display. Its tests derive from
// qeltest::GuiTest, which records the platform's message boxes (MessageBox
// and every box routed through its hook) instead of showing them, and drive
// the windows with the helpers below; every wait is bounded and fails the
// test when its time runs out. A modal dialog (or a menu) that no
// when_modal (when_popup) step waits for fails the test with its text once
// it has stayed up for kWaitMs, and is closed: a dialog nobody answers ends
// the test instead of hanging it.
//
// The windowed tests run with the rules every program installs for its
// windows (qtwindows::InstallWindowRules). An entry given
// ENV ${QEL_SMALL_SCREEN} runs on a small (640 x 480) offscreen screen, for
// the tests of windows larger than the screen they open on.
//
// Screenshots: a module adds one entry to its own test program,
//   qel_add_screenshots(<module>_screenshots SOURCES screenshots_test.cpp LIBS ...)
// whose tests open each window and call qeltest::screenshot(window,
// "<module>_<window>"). That entry runs under xvfb-run on a real X server,
// labelled gui and screenshots, and saves <build>/screenshots/<name>.png;
// `ctest -L screenshots` makes every module's pictures. No program is added
// for it. The server runs no window manager: a picture is the window's
// contents, its title kept in the picture's "Title" text.
#pragma once
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QWidget;

namespace qeltest {

// The bound of every wait of the harness, in milliseconds.
constexpr int kWaitMs = 5000;

struct Box {
  QString text, caption;
  unsigned type;   // the MB_ button and icon bits
};

class ModalWatchdog;

class GuiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The boxes raised since SetUp or the last clear, from any thread.
  std::vector<Box> boxes() const;
  void clear_boxes();
  // The button (IDOK, IDCANCEL, ...) the boxes answer with from now on; 0,
  // the start, answers with each box's default button.
  void answer_boxes(int button);

 private:
  struct Recorder;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<ModalWatchdog> watchdog_;
};

// The child of 'root' called 'name' of type W; null, with a failure, when
// there is none.
void report_missing(const QObject* root, const QString& name, const char* type);
template <class W = QWidget>
W* find(const QObject* root, const QString& name) {
  W* w = root ? root->findChild<W*>(name) : nullptr;
  if (!w) report_missing(root, name, W::staticMetaObject.className());
  return w;
}

// The visible top-level windows, the active one last.
std::vector<QWidget*> visible_windows();
// The visible top-level window of type W, the active one when several are;
// null, with a failure, when none is open.
template <class W>
W* find_window() {
  W* found = nullptr;
  for (QWidget* w : visible_windows())
    if (auto* t = qobject_cast<W*>(w)) found = t;
  if (!found) report_missing(nullptr, "(top-level window)", W::staticMetaObject.className());
  return found;
}

// Clicks a button the user could click: false, with a failure, when it is
// missing, hidden or disabled.
bool click(QAbstractButton* button);
bool click(const QObject* root, const QString& name);
// Types 'text' key by key into a field of a shown window (keys reach no
// other); a line edit's old text is selected first, so the typed text
// replaces it. False, with a failure, when the field is missing, not shown
// or disabled.
bool type_text(QWidget* field, const QString& text);
// The action of 'root' (its own, its menus' and its tool bars') whose text
// is 'text', '&' marks ignored; null, with a failure, when there is none.
// Windows with menus call ->trigger() on it.
QAction* find_action(const QWidget* root, const QString& text);
// Chooses an item of an open menu with the keyboard, as a user would; false,
// with a failure and the menu closed, when it has no such item to choose.
bool choose(QMenu* menu, const QString& text);

// Processes events until 'done' holds; false, with a failure naming 'what',
// when it does not within 'ms'.
bool wait_for(const std::function<bool()>& done, const char* what, int ms = kWaitMs);

// Listens to a signal from its construction on:
//   SignalWait finished(&job, &Job::finished); job.start(); EXPECT_TRUE(finished.wait());
class SignalWait : public QSignalSpy {
 public:
  using QSignalSpy::QSignalSpy;
  // True at once when the signal came already; false, with a failure, when
  // it does not come within 'ms'.
  bool wait(int ms = kWaitMs);
};

// Runs 'step' on this thread once the next modal dialog is up (one other
// than the modal dialog up now): for the code paths that exec() a dialog.
// The test fails when none opens within 'ms', or when it ends first.
void when_modal(std::function<void(QWidget*)> step, int ms = kWaitMs);
// The same for the next popup menu.
void when_popup(std::function<void(QMenu*)> step, int ms = kWaitMs);

// Whether all of the shown 'window', frame and all, lies inside the
// available area of its screen; false, with a failure naming the window and
// both rectangles, when it does not.
bool on_screen(QWidget* window);

// Shows 'window' if it is hidden, waits until it is exposed and painted and
// saves a picture of it, its title in the picture's text, as
// $QEL_SCREENSHOT_DIR/<name>.png (only checked when the variable is unset).
// False, with a failure, when the window is not exposed in time or the
// picture is one flat colour (a window that painted nothing).
bool screenshot(QWidget* window, const QString& name);

}  // namespace qeltest
