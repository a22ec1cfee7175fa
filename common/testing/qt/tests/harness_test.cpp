// The harness itself: each helper fails the test where it must, and does
// what it says where it can.
#include <gtest/gtest-spi.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/debug.h"
#include "qeltest/gui.h"

namespace {

using Harness = qeltest::GuiTest;

// The test's own last resort where the harness should close a window: a
// window still up at three times the harness's bound is closed here, so that
// the exec() showing it returns and the test ends, failing, by itself.
class Backstop {
 public:
  static constexpr int kMs = 3 * qeltest::kWaitMs;
  explicit Backstop(QWidget* w) {
    QTimer::singleShot(kMs, w, [w, fired = fired_] {
      if (!w->isVisible()) return;
      *fired = true;
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      else w->close();
    });
  }
  bool fired() const { return *fired_; }

 private:
  std::shared_ptr<bool> fired_ = std::make_shared<bool>(false);
};

TEST_F(Harness, BoxesFromAnyThreadAreRecordedAndAnswered) {
  int answer = 0;
  std::thread([&] { answer = MessageBox(0, "Disk full", "Log", MB_YESNO | MB_DEFBUTTON2); }).join();
  EXPECT_EQ(answer, IDNO);   // the box's default button
  answer_boxes(IDYES);
  EXPECT_EQ(MessageBox(0, "Again?", "Log", MB_YESNO), IDYES);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text, "Disk full");
  EXPECT_EQ(boxes()[0].caption, "Log");
  EXPECT_EQ(boxes()[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2));
  clear_boxes();
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Harness, FindAndClickReportWhatIsMissingHiddenOrDisabled) {
  QDialog d;
  auto* layout = new QVBoxLayout(&d);
  auto* ok = new QPushButton("OK");
  ok->setObjectName("ok");
  layout->addWidget(ok);
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  EXPECT_TRUE(qeltest::click(&d, "ok"));
  EXPECT_EQ(clicks, 1);
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(qeltest::find<QLineEdit>(&d, "ok"), nullptr), "no QLineEdit \"ok\"");
  ok->setEnabled(false);
  EXPECT_NONFATAL_FAILURE(qeltest::click(ok), "is disabled");
  ok->setEnabled(true);
  ok->hide();
  EXPECT_NONFATAL_FAILURE(qeltest::click(ok), "is hidden");
  EXPECT_EQ(clicks, 1);
}

TEST_F(Harness, TypedTextReplacesALineEditsTextOnAShownWindow) {
  QLineEdit edit("old");
  EXPECT_NONFATAL_FAILURE(qeltest::type_text(&edit, "unseen"), "is not shown");
  edit.show();
  EXPECT_TRUE(qeltest::type_text(&edit, "new text"));
  EXPECT_EQ(edit.text(), "new text");
}

TEST_F(Harness, WaitsEndWhenTheConditionHoldsAndFailAtTheirBound) {
  bool done = false;
  QTimer::singleShot(50, [&] { done = true; });
  EXPECT_TRUE(qeltest::wait_for([&] { return done; }, "the timer"));
  EXPECT_NONFATAL_FAILURE(qeltest::wait_for([] { return false; }, "never", 100), "never: not within 100 ms");

  QTimer timer;
  timer.setSingleShot(true);
  qeltest::SignalWait fired(&timer, &QTimer::timeout);
  timer.start(20);
  EXPECT_TRUE(fired.wait());
  EXPECT_TRUE(fired.wait());   // it came already
  qeltest::SignalWait again(&timer, &QTimer::timeout);
  EXPECT_NONFATAL_FAILURE(again.wait(100), "not within 100 ms");
}

// The step runs on the dialog that opens next, not on the one already up.
TEST_F(Harness, ModalStepsRunOnTheNextDialog) {
  QDialog outer, inner;
  outer.setWindowTitle("outer");
  inner.setWindowTitle("inner");
  QStringList seen;
  qeltest::when_modal([&](QWidget* w) {
    seen << w->windowTitle();
    qeltest::when_modal([&](QWidget* w2) {
      seen << w2->windowTitle();
      static_cast<QDialog*>(w2)->reject();
      outer.reject();
    });
    inner.exec();
  });
  outer.exec();
  EXPECT_EQ(seen, (QStringList{"outer", "inner"}));
  EXPECT_NONFATAL_FAILURE(
      {
        qeltest::when_modal([](QWidget*) {}, 100);
        QTest::qWait(300);
      },
      "no modal dialog opened within 100 ms");
}

// A dialog that no step answers would wait for a user: the test fails with
// what the dialog says, and the dialog is closed so that the test goes on.
TEST_F(Harness, AnUnexpectedModalDialogFailsTheTestAndIsClosed) {
  QDialog d;
  d.setWindowTitle("Runtime Error");
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(new QLabel("PostMessage failed 1400"));
  int result = -1;
  Backstop backstop(&d);
  EXPECT_NONFATAL_FAILURE(result = d.exec(), "\"Runtime Error\" | PostMessage failed 1400");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(backstop.fired()) << "the harness left the dialog up for " << Backstop::kMs << " ms";
}

// So is a menu that no step chooses from.
TEST_F(Harness, AnUnexpectedMenuFailsTheTestAndIsClosed) {
  QMenu menu;
  menu.addAction("&Open");
  QAction* chosen = nullptr;
  Backstop backstop(&menu);
  EXPECT_NONFATAL_FAILURE(chosen = menu.exec(QPoint(0, 0)), "a menu that the test did not expect");
  EXPECT_EQ(chosen, nullptr);
  EXPECT_FALSE(backstop.fired()) << "the harness left the menu up for " << Backstop::kMs << " ms";
}

TEST_F(Harness, AStepThatNeverRanFailsTheTest) {
  qeltest::when_modal([](QWidget*) {});
  EXPECT_NONFATAL_FAILURE(TearDown(), "never ran");
  SetUp();
}

TEST_F(Harness, MenuItemsAreChosenByTheirText) {
  QMenu menu;
  menu.addAction("&Open");
  QAction* save = menu.addAction("&Save\tCtrl+S");
  QAction* chosen = nullptr;
  qeltest::when_popup([](QMenu* m) { qeltest::choose(m, "Save"); });
  chosen = menu.exec(QPoint(0, 0));
  EXPECT_EQ(chosen, save);
  EXPECT_EQ(qeltest::find_action(&menu, "Open"), menu.actions().value(0));
  EXPECT_NONFATAL_FAILURE(qeltest::find_action(&menu, "Close"), "no action \"Close\"");
  // An item that is not there fails the step and closes the menu.
  qeltest::when_popup([](QMenu* m) { EXPECT_NONFATAL_FAILURE(qeltest::choose(m, "Close"), "no action \"Close\""); });
  Backstop backstop(&menu);
  EXPECT_EQ(menu.exec(QPoint(0, 0)), nullptr);
  EXPECT_FALSE(backstop.fired()) << "the menu stayed up for " << Backstop::kMs << " ms";
}

TEST_F(Harness, ScreenshotsAreSavedWithTheirTitleAndBlankWindowsFail) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const char* before = std::getenv("QEL_SCREENSHOT_DIR");
  const std::string kept = before ? before : "";
  setenv("QEL_SCREENSHOT_DIR", dir.path().toUtf8().constData(), 1);
  QDialog d;
  d.setWindowTitle("Shot");
  new QPushButton("Press", &d);
  EXPECT_TRUE(qeltest::screenshot(&d, "shot"));
  QImage saved(dir.path() + "/shot.png");
  EXPECT_FALSE(saved.isNull());
  EXPECT_EQ(saved.text("Title"), "Shot");
  QWidget blank;
  blank.resize(40, 30);
  EXPECT_NONFATAL_FAILURE(qeltest::screenshot(&blank, "blank"), "one flat colour");
  EXPECT_FALSE(QFile::exists(dir.path() + "/blank.png"));
  if (before) setenv("QEL_SCREENSHOT_DIR", kept.c_str(), 1);
  else unsetenv("QEL_SCREENSHOT_DIR");
}

}  // namespace
