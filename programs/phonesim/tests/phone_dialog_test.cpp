// The phone's dialog over a recording stand-in of the control: what the
// control's events allow, what the buttons send, the two layouts, the
// settings it keeps and the questions it asks.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "fake_phone_control.h"
#include "phone_app.h"
#include "phone_dialog.h"
#include "help_checks.h"
#include "help_window.h"
#include "phone_help.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "qeltest/gui.h"
#include "registry_dir.h"

namespace {

// Each test gets a fresh registry directory for the phone's settings, a recording control and at
// most one dialog held by the fixture. Tests call the dialog's On... methods in place of the
// control's events, click its widgets, and compare control.calls, the widgets or the stored
// settings.
class PhoneDialog : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir = std::make_unique<RegistryDir>();
  }
  // Reverse of the set-up: the dialog goes while its registry directory and the GUI fixture still
  // exist. The control is a plain member and outlives this call, so the dialog's pointer to it
  // stays valid to the end.
  void TearDown() override {
    dialog.reset();
    dir.reset();
    GuiTest::TearDown();
  }
  // Attaches the control before showing, so the window first appears with the control's state and
  // the stored settings applied. The picture loader can be replaced to make single pictures fail.
  CPhoneSimDlg& Open(const PictureLoader& pictures = PhonePicture) {
    dialog = std::make_unique<CPhoneSimDlg>(pictures);
    dialog->Attach(&control);
    dialog->show();
    return *dialog;
  }
  // Widgets are looked up by control number. In the phone window 1000 to 1015 are the keypad, 1021
  // the digits, 1022 hang-up, 1023 the hook picture, 1024 Line Properties, 1025 Keep on Top, 1026
  // Ring, 1027 Help and 1028 Small.
  template <class W = QWidget>
  W* Get(int number) {
    return qeltest::find<W>(dialog.get(), QString::number(number));
  }
  QString Digits() { return Get<QLabel>(1021)->text(); }
  // True needs all sixteen keys enabled; false says only that at least one is disabled.
  bool KeypadEnabled() {
    for (int n = 1000; n <= 1015; ++n)
      if (!Get<QPushButton>(n)->isEnabled()) return false;
    return true;
  }
  void Close() { dialog->close(); }
  // The program's run over a stand-in control, 'control' while it runs.
  PhoneControlMaker OverFake() {
    // The phone that calls the maker owns the control; 'running' only borrows it and may be used
    // only while that phone lives.
    return [this](PhoneEvents&) {
      auto fake = std::make_unique<FakePhoneControl>();
      running = fake.get();
      return std::unique_ptr<PhoneControl>(std::move(fake));
    };
  }

  std::unique_ptr<RegistryDir> dir;
  FakePhoneControl control;
  FakePhoneControl* running = nullptr;
  std::unique_ptr<CPhoneSimDlg> dialog;
};

// The stored place (-1, -1) would leave a pixel off the screen: the
// window opens at the screen's corner.
TEST_F(PhoneDialog, FirstStartIsNormalOnTopAtTheScreensCornerWithEmptyTexts) {
  CPhoneSimDlg& d = Open();
  EXPECT_FALSE(d.smallLayout());
  EXPECT_FALSE(Get<QCheckBox>(1028)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(1025)->isChecked());
  EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(d.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  EXPECT_EQ(d.windowTitle(), "Simulated Phone");
  // Attaching hands the stored texts to the control; on a first start they are empty, hence the
  // trailing spaces.
  EXPECT_EQ(control.calls, (std::vector<std::string>{"SetANI ", "SetDNIS ", "SetCallerName "}));
  EXPECT_EQ(Digits(), "<empty>");
  // The picture tells the line's state: 102 with no application, 104 with an application and the
  // line on hook, 103 off hook. Ring and hang-up share the same role in turn: one is visible while
  // the other is hidden.
  EXPECT_EQ(d.hookIcon(), 102);
  EXPECT_EQ(Get<QLabel>(1023)->toolTip(), "No application has the simulated line open");
  EXPECT_FALSE(Get<QPushButton>(1026)->isEnabled());
  EXPECT_TRUE(Get<QPushButton>(1026)->isVisible());
  EXPECT_FALSE(Get<QPushButton>(1022)->isVisible());
  EXPECT_FALSE(KeypadEnabled());
}

TEST_F(PhoneDialog, TheControlsEventsDriveTheButtonsAndKeysSendTheirCodes) {
  CPhoneSimDlg& d = Open();
  // Drops the three texts logged while attaching, so the comparison below starts at the ring.
  control.calls.clear();
  d.OnAppStart();
  EXPECT_TRUE(Get<QPushButton>(1026)->isEnabled());
  EXPECT_EQ(d.hookIcon(), 104);
  ASSERT_TRUE(qeltest::click(dialog.get(), "1026"));
  EXPECT_EQ(Digits(), "");
  d.OnOffHook();
  EXPECT_EQ(d.hookIcon(), 103);
  EXPECT_TRUE(Get<QPushButton>(1022)->isVisible());
  EXPECT_FALSE(Get<QPushButton>(1026)->isVisible());
  EXPECT_TRUE(KeypadEnabled());
  // Button numbers are not the codes sent: 1004 sends 52 for 4, 1002 sends 50 for 2, 1011 sends 35
  // for #, 1012 sends 65 for A, 1010 sends 42 for *, 1015 sends 68 for D and 1000 sends 48 for 0.
  for (int n : {1004, 1002, 1011, 1012, 1010, 1015, 1000}) ASSERT_TRUE(qeltest::click(dialog.get(), QString::number(n)));
  d.OnDigBufChanged("42#");
  EXPECT_EQ(Digits(), "42#");
  d.OnDoCPA();
  ASSERT_TRUE(qeltest::click(dialog.get(), "1022"));
  EXPECT_EQ(Digits(), "");
  EXPECT_EQ(control.calls, (std::vector<std::string>{"Ring", "SendDigit 52", "SendDigit 50", "SendDigit 35",
                                                     "SendDigit 65", "SendDigit 42", "SendDigit 68", "SendDigit 48",
                                                     "DoCPADialog", "Disconnect"}));
  d.OnOnHook();
  EXPECT_EQ(d.hookIcon(), 104);
  EXPECT_FALSE(KeypadEnabled());
  EXPECT_TRUE(Get<QPushButton>(1026)->isVisible());
  d.OnAppStop();
  EXPECT_EQ(d.hookIcon(), 102);
  EXPECT_FALSE(Get<QPushButton>(1026)->isEnabled());
}

// The events still arrive, but with a null control they must not enable a button that would call
// it. Closing asks nothing here although OnAppStart was delivered.
TEST_F(PhoneDialog, WithoutAControlNothingReachesTheLine) {
  dialog = std::make_unique<CPhoneSimDlg>();
  dialog->Attach(nullptr);
  dialog->show();
  dialog->OnAppStart();
  dialog->OnOffHook();
  dialog->OnDoCPA();
  EXPECT_FALSE(Get<QPushButton>(1022)->isEnabled());
  EXPECT_FALSE(KeypadEnabled());
  EXPECT_FALSE(Get<QPushButton>(1024)->isEnabled());
  EXPECT_EQ(Get<QLabel>(1023)->toolTip(), "The simulated-phone control is not loaded");
  Close();
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PhoneDialog, ClosingWhileTheApplicationRunsAsksFirst) {
  Open();
  // Only the control's flag is set and no OnAppStart is sent, so the question must come from
  // asking the control at closing time. The text is also changed directly in the control, which
  // shows that saving reads it back from there.
  control.appRunning = true;
  control.ani = "5551234";
  answer_boxes(IDYES);
  Close();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text,
            "The Simulated Phone cannot exit while Application is running.\nSelect 'Yes' to return to the Simulated "
            "Phone, or 'No' to override and exit the Simulated Phone anyway.");
  EXPECT_EQ(boxes()[0].caption, "Simulated Phone");
  EXPECT_EQ(boxes()[0].type, unsigned(MB_YESNO | MB_ICONWARNING));
  EXPECT_TRUE(dialog->isVisible());
  std::string stored;
  EXPECT_FALSE(plat::RegGetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "ANI", stored)) << "nothing saved";

  // The answers read the other way round from a usual exit question: Yes stays in the phone and
  // saves nothing, No saves and closes.
  answer_boxes(IDNO);
  Close();
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_TRUE(plat::RegGetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "ANI", stored));
  EXPECT_EQ(stored, "5551234");
}

TEST_F(PhoneDialog, SmallShowsOnlyTheHookAndADoubleClickBringsThePhoneBack) {
  CPhoneSimDlg& d = Open();
  // Kept to prove that leaving the small layout restores the exact earlier size.
  const QSize normal = d.size();
  ASSERT_TRUE(qeltest::click(Get<QCheckBox>(1028)));
  ASSERT_TRUE(d.smallLayout());
  EXPECT_EQ(d.size(), QSize(38, 38));
  EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(Get<QPushButton>(1026)->isVisible());
  EXPECT_TRUE(Get<QLabel>(1023)->isVisible());
  EXPECT_EQ(Get<QLabel>(1023)->pos(), QPoint(3, 3));

  // Dragging the picture moves the window with the cursor.
  const QPoint start = d.pos();
  QLabel* hook = Get<QLabel>(1023);
  // Press at (5, 5) and move to (25, 15): the window must shift by the difference, (20, 10). The
  // move event is built by hand so that it carries the left button as held, and its global point
  // is worked out before the window moves.
  QTest::mousePress(hook, Qt::LeftButton, {}, QPoint(5, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(25, 15), hook->mapToGlobal(QPointF(25, 15)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(hook, &move);
  QTest::mouseRelease(hook, Qt::LeftButton, {}, QPoint(25, 15));
  EXPECT_EQ(d.pos(), start + QPoint(20, 10));

  // While active the small window shows the picture's second variant.
  d.OnAppStart();
  d.activateWindow();
  ASSERT_TRUE(qeltest::wait_for([&] { return d.isActiveWindow(); }, "the small window's activation"));
  // The same line state shows as 107 here and as 104 again once the phone is back in its normal
  // layout.
  EXPECT_EQ(d.hookIcon(), 107);

  QTest::mouseDClick(hook, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(d.smallLayout());
  EXPECT_FALSE(Get<QCheckBox>(1028)->isChecked());
  EXPECT_EQ(d.size(), normal);
  EXPECT_TRUE(Get<QPushButton>(1026)->isVisible());
  EXPECT_FALSE(d.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(d.hookIcon(), 104);
}

// The phone as the program runs it, on the simulated-phone control: Small,
// a double click and Keep on Top change the window, each in a turn of the
// phone's own loop, while the phone runs on, modal, until it is closed; the
// settings are saved then.
TEST_F(PhoneDialog, SmallAndKeepOnTopChangeTheRunningPhoneWhichSavesThemAtTheEnd) {
  enum class Act { Small, KeepOnTop, DoubleClick };
  struct Step {
    const char* what;
    Act act;
    bool small, onTop;
  };
  // Each row gives the whole state expected after its step, starting from a normal window on top.
  // Small and the double click must leave Keep on Top as it was, and Keep on Top must leave the
  // layout.
  const Step steps[] = {
      {"Small", Act::Small, true, true},
      {"a double click on the small phone", Act::DoubleClick, false, true},
      {"Keep on Top", Act::KeepOnTop, false, false},
      {"Small again", Act::Small, true, false},
  };
  std::size_t done = 0;
  bool closed = false;
  QTimer turns;
  qeltest::when_modal([&](QWidget* up) {
    auto* phone = dynamic_cast<CPhoneSimDlg*>(up);
    ASSERT_NE(phone, nullptr);
    // The steps run from a timer, so each happens in a later turn of the phone's modal loop and
    // not inside this callback. 'phone' is captured by value because the callback has returned by
    // then; the other captures belong to the test body, which waits in RunPhone.
    QObject::connect(&turns, &QTimer::timeout, phone, [&, phone] {
      // Closing waits for one more turn after the last step, which shows that the phone survived
      // that step too. The text is set just before, so only a save made at the end can contain it.
      if (done == std::size(steps)) {
        turns.stop();
        closed = true;
        running->ani = "5551234";
        phone->close();
        return;
      }
      const Step& s = steps[done++];
      // Changing the window flags of a shown Qt widget hides it, and hiding a dialog can end its
      // modal loop. Hence the check before each step that the phone is still modal, and after it
      // that the phone is visible again.
      EXPECT_EQ(QApplication::activeModalWidget(), phone) << "the phone is up and modal before " << s.what;
      switch (s.act) {
        case Act::Small: qeltest::click(qeltest::find<QCheckBox>(phone, "1028")); break;
        case Act::KeepOnTop: qeltest::click(qeltest::find<QCheckBox>(phone, "1025")); break;
        case Act::DoubleClick: QTest::mouseDClick(qeltest::find<QLabel>(phone, "1023"), Qt::LeftButton, {}, {5, 5});
      }
      EXPECT_EQ(phone->smallLayout(), s.small) << s.what;
      EXPECT_EQ(bool(phone->windowFlags() & Qt::WindowStaysOnTopHint), s.onTop) << s.what;
      EXPECT_TRUE(phone->isVisible()) << "shown after " << s.what;
    });
    turns.start(10);
  });
  EXPECT_EQ(RunPhone(OverFake()), 0);
  turns.stop();
  EXPECT_EQ(done, std::size(steps)) << "every change made while the phone ran";
  EXPECT_TRUE(closed) << "the phone ended when it was closed, not before";
  // RunPhone has returned and its control with it, so the results are read from the stored
  // settings and not through 'running'.
  const PhoneSettings saved = LoadPhoneSettings();
  EXPECT_TRUE(saved.bShrink);
  EXPECT_FALSE(saved.bAlwaysOnTop);
  EXPECT_EQ(saved.ANI, "5551234") << "the control's texts as they are at the end";
  EXPECT_TRUE(boxes().empty());
}

TEST_F(PhoneDialog, TheSevenValuesPersistAcrossStarts) {
  CPhoneSimDlg& d = Open();
  d.move(140, 90);
  const QSize size = d.size();
  ASSERT_TRUE(qeltest::click(Get<QCheckBox>(1025)));
  EXPECT_FALSE(d.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.pos(), QPoint(140, 90)) << "Keep on Top keeps the place";
  EXPECT_EQ(d.size(), size);
  // Registered before the click, because the click does not return until the properties dialog is
  // closed. That dialog reuses the numbers 1025 to 1027 for its own edits, so the search starts
  // from 'w' and not from the phone.
  qeltest::when_modal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Simulated Phone Line Properties");
    EXPECT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "1025"), "5551234"));
    EXPECT_TRUE(qeltest::type_text(qeltest::find<QLineEdit>(w, "1026"), "800"));
    // 300 characters go in and 255 must come out, both in the control now and after the next
    // start.
    qeltest::find<QLineEdit>(w, "1027")->setText(QString(300, 'n'));
    static_cast<QDialog*>(w)->accept();
  });
  ASSERT_TRUE(qeltest::click(dialog.get(), "1024"));
  EXPECT_EQ(control.ani, "5551234");
  EXPECT_EQ(control.dnis, "800");
  EXPECT_EQ(control.callerName, std::string(255, 'n'));
  ASSERT_TRUE(qeltest::click(Get<QCheckBox>(1028)));
  Close();

  // A fresh control with empty texts: whatever it holds after Attach can only have come from the
  // stored settings. The new dialog is not shown, so layout and place must be in force before
  // that.
  FakePhoneControl second;
  dialog = std::make_unique<CPhoneSimDlg>();
  dialog->Attach(&second);
  EXPECT_TRUE(dialog->smallLayout());
  EXPECT_FALSE(Get<QCheckBox>(1025)->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(1028)->isChecked());
  EXPECT_EQ(dialog->pos(), QPoint(140, 90));
  EXPECT_EQ(second.ani, "5551234");
  EXPECT_EQ(second.dnis, "800");
  EXPECT_EQ(second.callerName, std::string(255, 'n'));
}

TEST_F(PhoneDialog, APositionOffEveryScreenComesBack) {
  // A place far outside the test screen, as might remain from a larger desktop; the frame's
  // corner, not just the client area, must end up on the screen.
  ASSERT_TRUE(plat::RegSetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, "xWin", 40000));
  ASSERT_TRUE(plat::RegSetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, "yWin", 30000));
  CPhoneSimDlg& d = Open();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(d.frameGeometry().topLeft())) << d.pos().x() << "," << d.pos().y();
}

TEST_F(PhoneDialog, MissingPicturesStopTheStartOrLeaveTheKeysText) {
  // Without its picture the # key falls back to the text "&#", while key 1005 keeps its icon and
  // an empty text.
  CPhoneSimDlg& d = Open([](int n) { return n == 145 ? QPixmap() : PhonePicture(n); });
  EXPECT_TRUE(d.startError().isEmpty());
  EXPECT_EQ(Get<QPushButton>(1011)->text(), "&#");
  EXPECT_EQ(Get<QPushButton>(1005)->text(), "");
  EXPECT_FALSE(Get<QPushButton>(1005)->icon().isNull());

  // A missing hook picture is a start error instead, even though 106 is not the picture a first
  // start shows.
  CPhoneSimDlg noHook([](int n) { return n == 106 ? QPixmap() : PhonePicture(n); });
  EXPECT_EQ(noHook.startError(), "Error loading icons");
}

TEST_F(PhoneDialog, AboutAndHelp) {
  Open();
  qeltest::when_modal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "About Simulated Phone");
    EXPECT_EQ(qeltest::find<QLabel>(w, "204")->text(), "QEL Simulated Phone v9.2 (9.2.0)");
    EXPECT_EQ(qeltest::find<QLabel>(w, "207")->text(), "");
    static_cast<QDialog*>(w)->accept();
  });
  qeltest::find_action(dialog.get(), "About Simulated Phone")->trigger();

  ASSERT_TRUE(qeltest::click(dialog.get(), "1027"));
  // Creates the key without the HelpFile value, so the second click gets past the first message
  // and reaches the one about the missing value.
  ASSERT_TRUE(plat::RegSetString(HKEY_LOCAL_MACHINE, kPhoneHelpKey, "Other", "x"));
  ASSERT_TRUE(qeltest::click(dialog.get(), "1027"));
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text,
            "The registry path \"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Velim\\Phonesim\" was not found. The key "
            "\"HelpFile\" is needed to locate the Simulated Phone help file.");
  EXPECT_EQ(boxes()[1].text,
            "The registry key \"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Velim\\Phonesim\\HelpFile=<filename>\" was "
            "not found. This key is needed to locate the Simulated Phone help file.");
  EXPECT_EQ(boxes()[1].type, unsigned(MB_OK | MB_ICONERROR));

  // The file the key names opens whole in the phone's help window.
  const std::string help = dir->path + "/phonesim.html";
  std::ofstream(help) << "<html><body>The phone</body></html>";
  ASSERT_TRUE(plat::RegSetString(HKEY_LOCAL_MACHINE, kPhoneHelpKey, "HelpFile", help));
  ASSERT_TRUE(qeltest::click(dialog.get(), "1027"));
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{help, ""}));
  // Still the two boxes from before: opening the page raised no third.
  EXPECT_EQ(boxes().size(), 2u);
}


// Without the key an installed tree answers: the Help button and F1 open the
// phone's section of the installed guide.
TEST_F(PhoneDialog, HelpOpensThePhonesPageOfTheInstalledGuide) {
  const std::string root = dir->path + "/root", guide = root + "/share/qel/help";
  std::filesystem::create_directories(guide);
  std::ofstream(guide + "/index.html") << "<html></html>";
  std::ofstream(guide + "/guide.html") << "<html><body><h2 id=\"phone\">The phone</h2></body></html>";
  // The topic line ties "phonesim" to a file and a section; the part after # becomes the second
  // half of the expected target, so "guide.html#phone" gives the page guide.html at "phone".
  std::ofstream(guide + "/topics.txt") << "phonesim guide.html#phone\n";
  qelinstall::SetInstallationRoot(root);
  Open();
  const qelinstall::HelpTarget page{guide + "/guide.html", "phone"};
  ASSERT_TRUE(qeltest::click(dialog.get(), "1027"));
  EXPECT_EQ(qthelp::ShownPage(), page);
  qthelp::Window()->hide();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));  // shortcuts need an active window
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  EXPECT_EQ(qthelp::ShownPage(), page);
  qelinstall::SetInstallationRoot("");
  EXPECT_TRUE(boxes().empty());
}

// The phone's dialog is modal, as the program shows it: its Help button and
// F1 open the phone's section of the guide the build writes, which scrolls,
// follows a link and closes while the phone stays open.
TEST_F(PhoneDialog, HelpFromTheModalPhoneIsUsableWhileItStaysOpen) {
  qthelptest::BuiltGuide guide;
  const qelinstall::HelpTarget page = guide.Page("workbench.html", "running-it-against-the-simulated-phone");
  dialog = std::make_unique<CPhoneSimDlg>(PhonePicture);
  dialog->Attach(&control);
  // exec() below blocks until the phone closes, so the checks run from this callback and its last
  // act, Close, lets exec() return.
  qeltest::when_modal([&](QWidget* up) {
    ASSERT_TRUE(qeltest::click(up, "1027"));
    EXPECT_EQ(qthelp::ShownPage(), page) << "Help";
    EXPECT_EQ(qthelptest::PressHelpKey(up), page) << "F1";
    qthelptest::ExpectUsableBeside(up);
    Close();
  });
  dialog->exec();
  EXPECT_TRUE(boxes().empty());
}

// F1 in each window of the phone as the program runs it opens the phone's
// section of the guide the build writes: in the phone it presses the Help
// button, hidden in the small layout too; Line Properties and the About box
// have none and pass F1 to the phone.
TEST_F(PhoneDialog, F1InEachWindowOfTheRunningPhoneGivesThePhonesHelp) {
  qthelptest::BuiltGuide guide;
  const qelinstall::HelpTarget page = guide.Page("workbench.html", "running-it-against-the-simulated-phone");
  qeltest::when_modal([&](QWidget* up) {
    EXPECT_EQ(qthelptest::ExpectHelpKeyPressesHelp(up), page) << "the phone";
    const std::pair<const char*, std::function<void()>> inner[] = {
        {"Line Properties", [up] { qeltest::click(up, "1024"); }},
        {"About", [up] { qeltest::find_action(up, "About Simulated Phone")->trigger(); }},
    };
    for (const auto& [window, open] : inner) {
      // The handler is set before open(), which blocks until the inner window is rejected. The
      // explicit 'window = window' makes a copy, since a structured binding cannot be captured by
      // reference in every C++ standard.
      qeltest::when_modal([&, window = window](QWidget* dialog) {
        EXPECT_EQ(qthelptest::PressHelpKey(dialog), page) << window;
        static_cast<QDialog*>(dialog)->reject();
      });
      open();
    }
    // Goes small before the last check, so F1 has to work while the Help button is hidden; closing
    // then ends RunPhone.
    ASSERT_TRUE(qeltest::click(qeltest::find<QCheckBox>(up, "1028")));
    EXPECT_EQ(qthelptest::PressHelpKey(up), page) << "the small phone";
    up->close();
  });
  EXPECT_EQ(RunPhone(OverFake()), 0);
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
