// Each host dialog opens with the current settings, checks its fields and
// writes what it applies.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <functional>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "about_dialog.h"
#include "control_panel.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "interface_dialog.h"
#include "platform/debug.h"
#include "log_dialog.h"
#include "rlls_dialog.h"
#include "settings/settings.h"
#include "system_dialogs.h"
#include "tasks_dialog.h"
#include "ui_fixture.h"

namespace {

// Starts an engine from settings text, works each dialog's controls by their numbers and reads the
// outcome back by settings row or by section and key. Message boxes are recorded in boxes() and
// answered with what answer_boxes() was given. The file choosers draw on the names in files, so a
// test queues them before the click that asks for one. For dialogs that run modally, a handler is
// registered first; it reads or closes the dialog, since the opening call returns only afterwards.
class HostDialogs : public UiTest {};

TEST_F(HostDialogs, InterfaceShowsAndWritesTheSwitchesAndTexts) {
  start_engine("[GUI]\nStopIfNoTasks=0\nConfirmStop=0\n[TrayIcon]\nShow=0\nTooltip=Line 7\n");
  InterfaceDialog d(nullptr);
  d.show();
  EXPECT_EQ(d.windowTitle(), "User Interface");
  EXPECT_FALSE(d.check(1007)->isChecked());
  EXPECT_FALSE(d.check(1002)->isChecked());
  EXPECT_FALSE(d.check(1003)->isEnabled());   // animation only with the icon shown
  EXPECT_EQ(d.text(1058)->text(), "Line 7");
  // The animation switch follows the icon switch at once, without waiting for apply().
  d.check(1002)->setChecked(true);
  EXPECT_TRUE(d.check(1003)->isEnabled());
  d.check(1007)->setChecked(true);
  d.text(1055)->setText("Desk 3");
  // The field itself cuts the text to 127 characters, so apply() has nothing to complain about and
  // the stored title has 127 as well.
  d.text(1056)->setText(QString(200, 'x'));
  EXPECT_EQ(d.text(1056)->text().size(), 127);
  EXPECT_TRUE(d.apply());
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(setting_bool(setting_row::GUI_ConfirmStop));
  EXPECT_TRUE(setting_bool(setting_row::TrayIcon_Show));
  EXPECT_EQ(setting_string(setting_row::PymBox_Title), "Desk 3");
  EXPECT_EQ(setting("PymBox", "Title"), "Desk 3");
  EXPECT_EQ(setting_string(setting_row::GUI_CtlPanelTitle).size(), 127u);
}

TEST_F(HostDialogs, InterfaceWarnsBeforeTurningEveryWindowOff) {
  start_engine();
  // Cancel comes first because it leaves the settings as they were: the second round then starts
  // from the same state, and OK switches the panel off for good.
  for (int answer : {2, 1}) {
    clear_boxes();
    answer_boxes(answer);
    InterfaceDialog d(nullptr);
    // The warning needs all three switches off together; each shows one part of the user
    // interface.
    for (int id : {1002, 1004, 1005}) d.check(id)->setChecked(false);
    EXPECT_EQ(d.apply(), answer == 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              "Requested settings disable all user interface elements. To recover a user interface, edit QEL.INI.");
    EXPECT_EQ(boxes()[0].caption, "QEL");
    // After answer 2 the panel setting is still true and apply() returned false; after answer 1
    // the setting is false.
    EXPECT_EQ(setting_bool(setting_row::GUI_ShowCtlPanel), answer != 1);
  }
}

TEST_F(HostDialogs, LogClampsTheSizeAndAppliesTheTraceSwitches) {
  start_engine();
  LogDialog d(nullptr);
  d.show();
  EXPECT_EQ(d.windowTitle(), "Log");
  EXPECT_FALSE(d.check(1119)->isEnabled());
  auto* tracing = d.findChild<QGroupBox*>("id1087");
  EXPECT_FALSE(tracing->isEnabled());
  // 1083 is the override switch: ticking it enables the tracing group, and store() writes it as
  // Trace_Override.
  d.check(1083)->setChecked(true);
  EXPECT_TRUE(tracing->isEnabled());
  d.check(1050)->setChecked(true);   // builtins
  // The size is held between 128 and 1000000: 50 is raised, 2000000 is lowered and 4096 passes
  // unchanged. store() also puts the number it kept back into the field.
  struct Case {
    const char* typed;
    int stored;
  } const cases[] = {{"50", 128}, {"2000000", 1000000}, {"4096", 4096}};
  for (const Case& c : cases) {
    d.text(1081)->setText(c.typed);
    d.store();
    EXPECT_EQ(setting_int(setting_row::Log_MaxSizeKb), c.stored);
    EXPECT_EQ(d.text(1081)->text(), QString::number(c.stored));
  }
  EXPECT_TRUE(trace_on(TrBuiltins));
  EXPECT_TRUE(setting_bool(setting_row::Trace_Override));
  EXPECT_EQ(setting("Trace", "Builtins"), "1");
  // The builtins box is left ticked, so this shows that a single trace switch has no effect once
  // the override is off.
  d.check(1083)->setChecked(false);
  d.store();
  EXPECT_FALSE(trace_on(TrBuiltins));
}

TEST_F(HostDialogs, AutoStartKeepsSixteenEntriesInOrder) {
  // The keys are out of order and leave out number 2. The list sorts them by number and closes the
  // gap, so a.kx is first and there are two entries.
  start_engine("[GUI]\nStopIfNoTasks=0\n[AutoStart]\nKXProgram3=c.kx\nKXProgram1=a.kx\n");
  AutoStartDialog d(nullptr);
  ASSERT_EQ(d.list()->count(), 2);
  EXPECT_EQ(d.list()->item(0)->text(), "a.kx");
  auto* add = qeltest::find<QPushButton>(&d, "id1035");
  auto* remove = qeltest::find<QPushButton>(&d, "id1093");
  EXPECT_FALSE(remove->isEnabled());
  // One name for each click on Add that follows. The two entries from the settings and these 14
  // make 16, where Add is disabled.
  for (int i = 0; i < 14; ++i) files.push_back(QString("p%1.kx").arg(i));
  for (int i = 0; i < 14; ++i) qeltest::click(add);
  EXPECT_EQ(d.list()->count(), 16);
  EXPECT_FALSE(add->isEnabled());
  // Item 1 is c.kx. Without it the list is a.kx followed by p0.kx to p13.kx, 15 entries, and Add
  // is enabled again.
  d.list()->item(1)->setSelected(true);
  EXPECT_TRUE(remove->isEnabled());
  qeltest::click(remove);
  EXPECT_EQ(d.list()->count(), 15);
  EXPECT_TRUE(add->isEnabled());
  // Goes into the list directly, past the Add button, to give accept() an entry of 300 characters.
  d.list()->addItem(QString(300, 'l'));
  // The long entry, the sixteenth, is reported and not stored, while the fifteen before it are.
  // With a.kx as number 1, p0.kx is 2 and p13.kx is 15.
  d.accept();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Path name too long");
  EXPECT_EQ(boxes()[0].caption, "Error");
  EXPECT_EQ(setting("AutoStart", "KXProgram1"), "a.kx");
  EXPECT_EQ(setting("AutoStart", "KXProgram2"), "p0.kx");
  EXPECT_EQ(setting("AutoStart", "KXProgram15"), "p13.kx");
  EXPECT_EQ(setting("AutoStart", "KXProgram16"), "");
}

// A settings file that refuses the dialog's writes (read-only, root too)
// stays as it was; the box and the log's error line name it and the cause.
TEST_F(HostDialogs, SettingsTheFileRefusesAreShownAndLogged) {
  start_engine();
  const std::string pym = settings_file_name();
  const std::string before = dir->read("app.pym");
  ASSERT_EQ(::chmod(pym.c_str(), 0444), 0);
  // Each entry builds its own dialog, changes one thing and applies it. The name serves only to
  // tell in a failure message which dialog was at work.
  struct Case {
    const char* dialog;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"User Interface",
       [] {
         InterfaceDialog d(nullptr);
         d.text(1055)->setText("Desk 3");
         d.apply();
       }},
      {"Log",
       [] {
         LogDialog d(nullptr);
         d.text(1081)->setText("4096");
         d.store();
       }},
      {"Auto Start",
       [this] {
         AutoStartDialog d(nullptr);
         // The name has to be waiting before the click on the next line asks for a file.
         files.push_back("p.kx");
         qeltest::click(&d, "id1035");
         d.accept();
       }},
      {"Runtime Link Libraries",
       [this] {
         RllsDialog d(nullptr);
         files.push_back("n.dll");
         qeltest::click(&d, "id1035");
         d.accept();
       }},
      {"Priorities",
       [] {
         PrioritiesDialog d(nullptr);
         d.check(1032)->setChecked(true);
         d.apply();
       }},
  };
  const std::string text = "Failed to write to " + pym + ": Access is denied.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    clear_boxes();
    c.apply();
    // One box for each apply, however many settings the dialog tried to write.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text.toStdString(), text);
    EXPECT_TRUE(boxes()[0].type & MB_ICONERROR);
    EXPECT_EQ(dir->read("app.pym"), before);
  }
  const std::string log = dir->log();
  std::size_t lines = 0;
  // Counts the error lines: each search starts one character after the last match and the loop
  // ends at npos. One line is expected for each dialog, five in all.
  for (std::size_t at = 0; (at = log.find("@E " + text, at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, std::size(cases)) << log;
  ::chmod(pym.c_str(), 0644);
}

TEST_F(HostDialogs, ControlPanelTitleAndButtons) {
  // Each macro is replaced once, so the first %name% and %ext% give app.pym and the second %name%
  // stays in the title.
  start_engine("[GUI]\nStopIfNoTasks=0\nCtlPanelTitle=Panel %name%%ext% of %name%\n");
  ControlPanel p(nullptr);
  p.show();
  EXPECT_EQ(p.windowTitle(), "Panel app.pym of %name%");
  // The captions are compared with their ampersands, which mark the shortcut letter of a button,
  // so a changed shortcut fails the test too.
  struct Button {
    int id;
    const char* caption;
  } const buttons[] = {{1, "&Close"}, {1012, "&Interface..."}, {1006, "&Tasks..."}, {1008, "Threa&ds..."},
                       {1062, "&Log..."}, {9, "&Help"}, {1009, "&About..."}, {5, "T&est..."}, {1007, "&Stop"},
                       {1011, "&RLLs..."}, {1013, "Q&EL..."}};
  for (const Button& b : buttons) {
    ASSERT_NE(p.button(b.id), nullptr) << b.id;
    EXPECT_EQ(p.button(b.id)->text(), b.caption);
  }
  // The panel takes up the new text when retitle() is called; %file% becomes the full path.
  setting_set_string(setting_row::GUI_CtlPanelTitle, "Now %file%");
  p.retitle();
  EXPECT_EQ(p.windowTitle(), QString::fromStdString("Now " + dir->path("app.pym")));
  qeltest::click(p.button(9));   // no help registered in this machine's registry
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith("Error ")) << boxes()[0].text.toStdString();
  EXPECT_TRUE(boxes()[0].text.endsWith("accessing registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvern\\Velim\\QEL"));
  // The key is sent to the window handle and not to a widget, so the test first waits until Qt
  // reports the panel as the active window.
  p.activateWindow();
  ASSERT_TRUE(qeltest::wait_for([&p] { return QApplication::activeWindow() == &p; }, "the panel active"));
  QTest::keyClick(p.windowHandle(), Qt::Key_F1);
  ASSERT_EQ(boxes().size(), 2u) << "F1 does what Help does";
  EXPECT_EQ(boxes()[1].text, boxes()[0].text);
}

TEST_F(HostDialogs, ControlPanelOpensThePlugInAndResourceDialogs) {
  start_engine();
  ControlPanel p(nullptr);
  p.show();
  const std::pair<int, QString> opens[] = {{1011, "Runtime Link Libraries"}, {1013, "Velim Resource Manager"}};
  for (const auto& [id, dialog] : opens) {
    QString opened;
    // Registered before the click, which does not return while the dialog runs. reject() ends the
    // dialog, and the title has been copied by then.
    qeltest::when_modal([&opened](QWidget* w) {
      opened = w->windowTitle();
      static_cast<QDialog*>(w)->reject();
    });
    qeltest::click(p.button(id));
    EXPECT_EQ(opened, dialog) << id;
  }
}

TEST_F(HostDialogs, PlugInListRewritesTheKeysInOrder) {
  // As with the start list, the numbers decide the order: a.dll is item 0 and d.dll item 1,
  // although RLL4 is written first.
  start_engine("[GUI]\nStopIfNoTasks=0\n[RLLs]\nRLL4=d.dll\nRLL1=a.dll\n[RLLParameters]\nMaxArgvLength=300\n");
  RllsDialog d(nullptr);
  EXPECT_EQ(d.windowTitle(), "Runtime Link Libraries");
  ASSERT_EQ(d.list()->count(), 2);
  EXPECT_EQ(d.list()->item(1)->text(), "d.dll");
  EXPECT_EQ(d.max_argv()->text(), "300");
  auto* remove = qeltest::find<QPushButton>(&d, "id1093");
  EXPECT_FALSE(remove->isEnabled());
  files.push_back("n.dll");
  qeltest::click(&d, "id1035");
  // Takes out a.dll, which leaves d.dll and the n.dll just added.
  d.list()->item(0)->setSelected(true);
  qeltest::click(remove);
  // 260 characters are already too many. accept() reports the entry and still stores the rest, the
  // argument length included.
  d.list()->addItem(QString(260, 'l'));
  d.max_argv()->setText("512");
  d.accept();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Path name too long");
  // The keys are numbered anew from 1, so d.dll moves from RLL4 to RLL1 and its old key must end
  // up empty.
  EXPECT_EQ(setting("RLLs", "RLL1"), "d.dll");
  EXPECT_EQ(setting("RLLs", "RLL2"), "n.dll");
  EXPECT_EQ(setting("RLLs", "RLL3"), "");
  EXPECT_EQ(setting("RLLs", "RLL4"), "");
  EXPECT_EQ(setting("RLLParameters", "MaxArgvLength"), "512");
}

TEST_F(HostDialogs, ThreadsAndPrioritiesShowTheThreads) {
  start_engine();
  ThreadsDialog t(nullptr);
  EXPECT_EQ(t.windowTitle(), "QEL Threads");
  EXPECT_FALSE(t.line(1020).isEmpty());
  // The time itself differs from run to run, so only its length is compared with a sample of the
  // format.
  EXPECT_EQ(t.line(1050).size(), QString("12/31/26 23:59:59.99").size());
  EXPECT_TRUE(t.line(1052).endsWith(" ms")) << t.line(1052).toStdString();
  EXPECT_FALSE(t.line(1053).isEmpty());
  // The dialog opens on the priorities the threads have, so applying it
  // unchanged needs no privilege.
  PrioritiesDialog p(nullptr);
  EXPECT_EQ(p.combo(1031)->currentText(), t.line(1053));
  p.check(1032)->setChecked(true);
  p.apply();
  // The test runs on the thread that owns the dialogs, so the expected number is worked out from
  // this thread's own nice value.
  EXPECT_EQ(setting("Prio", "GuiThread"), std::to_string(thread_priority_of_nice(thread_times(gettid()).nice)));
  EXPECT_FALSE(setting("Prio", "ProcessClass").empty());
  EXPECT_TRUE(setting_bool(setting_row::Prio_PrimaryBoost));
}

// The engine window lives on this thread: the tester's pump hands it the
// ping and takes its answer.
TEST_F(HostDialogs, TesterCountsPingsAndAnswers) {
  start_engine();
  TesterDialog d(nullptr);
  // The same call starts and stops the tester; the button's caption tells which comes next.
  d.toggle();
  EXPECT_TRUE(d.running());
  EXPECT_EQ(d.findChild<QPushButton*>("id1017")->text(), "&Stop");
  qeltest::wait_for([&] { return d.acks() >= 2; }, "two answered pings");
  // A ping is counted before its answer can arrive, and the latest may still be open, so the two
  // counts need not be equal.
  EXPECT_GE(d.pings(), d.acks());
  EXPECT_EQ(d.line(1024), "(No response)");   // no scheduler loop in this process
  d.toggle();
  EXPECT_FALSE(d.running());
}

TEST_F(HostDialogs, AboutShowsTheVersionAndTheSettingsLine) {
  start_engine("[GUI]\nStopIfNoTasks=0\nAboutBoxText=Line 7 of 12\n");
  QString caption, version, text, picture;
  // The texts are copied while the dialog is open; accept() then lets show_about() return.
  qeltest::when_modal([&](QWidget* w) {
    caption = w->windowTitle();
    version = w->findChild<QLabel*>("id1120")->text();
    text = w->findChild<QLabel*>("id1059")->text();
    picture = w->findChild<QLabel*>("id1117")->text();
    static_cast<QDialog*>(w)->accept();
  });
  show_about(nullptr);
  EXPECT_EQ(caption, "About QEL Runtime Engine");
  EXPECT_EQ(version, "QEL QEL Runtime Engine v9.2 (9.2.0)");
  EXPECT_EQ(text, "Line 7 of 12");
  EXPECT_EQ(picture, "");   // no product page to link to
}

TEST_F(HostDialogs, LogSaveAsRenamesTheLog) {
  start_engine();
  log_printf("before the rename\n");
  LogDialog d(nullptr);
  // The name has no extension. The log is then found as kept.log, so the dialog adds it.
  files.push_back(QString::fromStdString(dir->path("kept")));
  qeltest::click(&d, "id1068");
  EXPECT_TRUE(boxes().empty());
  std::string kept = dir->read("kept.log");
  kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());   // the log may be UTF-16
  EXPECT_NE(kept.find("before the rename"), std::string::npos) << kept;
  // The directory does not exist, so the rename fails and the reason is shown in a box.
  files.push_back(QString::fromStdString(dir->path("no/such/dir/x.log")));
  qeltest::click(&d, "id1068");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, "Save As Error");
}

}  // namespace
