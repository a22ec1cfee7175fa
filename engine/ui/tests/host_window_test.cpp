// The host window: the stop command with and without its confirmation, the
// stop question, one control panel at a time, opened from the console
// window's mouse gestures.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "control_panel.h"
#include "interface_dialog.h"
#include "engine/console.h"
#include "engine/debug_hooks.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "platform/window.h"
#include "host_window.h"
#include "settings/settings.h"
#include "ui_fixture.h"

namespace {

// Drives a host window from outside, by closing or clicking its console view or by calling its
// commands, and looks at the stops it asks for. A stop is only recorded, as a code and a reason in
// stops, so the test goes on after it. Questions, panels and menus hold up the call that opens
// them, so their handler is registered beforehand and has to close them. The last two tests make
// no host window; they install hooks for the whole process and take them out again with null.
class HostWindowTest : public UiTest {};

TEST_F(HostWindowTest, StopWithoutConfirmationStopsAtOnce) {
  start_engine("[GUI]\nStopIfNoTasks=0\nConfirmStop=0\nShowCtlPanel=0\n[TrayIcon]\nShow=0\n");
  HostWindow host;
  host.view()->close();   // the console window's Close
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].first, 0);
  EXPECT_EQ(stops[0].second, "GUI command, [UserInterface] ConfirmStop=false");
}

TEST_F(HostWindowTest, ConfirmationAsksAndSetsTheStopQuestion) {
  // ConfirmStop is not given, and the question still appears: confirmation is the default.
  start_engine("[GUI]\nStopIfNoTasks=0\nShowCtlPanel=0\n");
  HostWindow host;
  bool pending = false;
  qeltest::when_modal([&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "QEL");
    // Read while the question is open, because the flag is cleared again by the time
    // stop_command() returns.
    pending = stop_question_pending();
    // Closes the question from outside, which counts as a refusal: no stop is recorded.
    host.cancel_stop_question();   // 'n' typed at the console
  });
  host.stop_command();
  EXPECT_TRUE(pending);
  EXPECT_FALSE(stop_question_pending());
  EXPECT_TRUE(stops.empty());
  // The second round presses OK. A single recorded stop then also shows that the cancelled round
  // added none later.
  qeltest::when_modal([](QWidget* w) { qeltest::click(w, "id1"); });
  host.stop_command();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].second, "User confirmed OK to stop");
}

TEST_F(HostWindowTest, AskingForThePanelAgainRaisesTheOpenOne) {
  start_engine("[GUI]\nStopIfNoTasks=0\nShowCtlPanel=0\n");
  HostWindow host;
  int panels = 0;
  qeltest::when_modal([&](QWidget* w) {
    ASSERT_NE(qobject_cast<ControlPanel*>(w), nullptr);
    EXPECT_EQ(host.ctl_panel_window(), w);
    // Called while the panel is already running modally. It must return without opening a second
    // one, or the handler would not get to its checks.
    host.show_ctl_panel();   // a double-click on the tray icon while open
    // panels stays 0 if the handler never runs, so the check after the double-click also proves
    // that the panel opened.
    panels = static_cast<int>(QApplication::topLevelWidgets().count(w));
    int open = 0;
    // Each visible control panel adds 1 to the sum and any other window 0.
    for (QWidget* t : QApplication::topLevelWidgets()) open += qobject_cast<ControlPanel*>(t) && t->isVisible();
    EXPECT_EQ(open, 1);
    // Ends the panel's modal run, which lets the double-click below return; the host then no
    // longer points to a panel.
    host.close_ctl_panel();
  });
  QTest::mouseDClick(host.view(), Qt::LeftButton);   // on the console window
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(host.ctl_panel_window(), nullptr);
}

TEST_F(HostWindowTest, ClockAndTrayFollowTheSettings) {
  // A tooltip of 80 characters, of which the tray keeps the first 63.
  start_engine("[GUI]\nStopIfNoTasks=0\nShowCtlPanel=0\n[PymBox]\nShowTime=0\n[TrayIcon]\nTooltip=" +
               std::string(80, 't') + "\n");
  console().clear();
  HostWindow host;
  // Column 57 is where the clock's text starts. Its attribute is set even with the clock switched
  // off.
  EXPECT_EQ(console().cell(24, 57).attr, 2);
  EXPECT_EQ(console().row_text(24), u"");   // blanks in green on black
  // The running host picks up the changed setting by itself, so the test waits for the text and
  // does not restart anything.
  setting_set_bool(setting_row::PymBox_ShowTime, true);
  qeltest::wait_for([] { return console().row_text(24).find(u"QEL ") == 57; }, "the clock on the bottom row");
  host.tray_set_visible(true);
  EXPECT_TRUE(host.tray()->shown());
  EXPECT_TRUE(host.tray()->animating());
  EXPECT_EQ(host.tray()->tooltip().size(), 63);
  // One step of the animation made by hand, so the test does not depend on a timer.
  host.tray()->tick();
  EXPECT_EQ(host.tray()->frame(), 1);
  host.tray_set_visible(false);
  EXPECT_EQ(setting("TrayIcon", "HWND"), "") << "no window handle in the settings file";
}

TEST_F(HostWindowTest, RightClickMenuOffersPanelStopAndAbout) {
  start_engine("[GUI]\nStopIfNoTasks=0\nConfirmStop=0\nShowCtlPanel=0\n");
  HostWindow host;
  QStringList items;
  qeltest::when_popup([&](QMenu* menu) {
    for (QAction* a : menu->actions()) items << a->text();
    // value(0) gives null for an empty menu where an index would fail, so the comparison stays
    // valid.
    EXPECT_EQ(menu->defaultAction(), menu->actions().value(0));
    qeltest::choose(menu, "Stop");
  });
  // A right button press on the console window.
  QTest::mousePress(host.view(), Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(items, (QStringList{"&Control Panel...", "&Stop", "&About..."}));
  ASSERT_EQ(stops.size(), 1u);
}

TEST_F(HostWindowTest, InterfaceChangesReachTheHostWindow) {
  // Window and icon start switched off, so that their appearing later can only come from apply().
  start_engine("[GUI]\nStopIfNoTasks=0\nShowCtlPanel=0\n[PymBox]\nShow=0\n[TrayIcon]\nShow=0\n");
  HostWindow host;
  EXPECT_FALSE(host.view()->isVisible());
  InterfaceDialog d(nullptr);
  d.check(1004)->setChecked(true);
  d.check(1002)->setChecked(true);
  d.check(1003)->setChecked(false);
  // 1009 governs the Close command of the console window, checked below through close_enabled().
  d.check(1009)->setChecked(false);
  d.text(1055)->setText("Lines 1-24");
  d.text(1058)->setText("Night shift");
  // The dialog is given no host window, yet the changes reach the one that exists.
  ASSERT_TRUE(d.apply());
  EXPECT_TRUE(host.view()->isVisible());
  EXPECT_EQ(host.view()->windowTitle(), "Lines 1-24");
  EXPECT_TRUE(host.tray()->shown());
  EXPECT_FALSE(host.tray()->animating());
  EXPECT_EQ(host.tray()->tooltip(), "Night shift");
  EXPECT_FALSE(host.view()->close_enabled());
  host.view()->close();   // Close greyed: no stop
  EXPECT_TRUE(stops.empty());
}

// The engine-thread side of the hooks, with a recorder in place of the
// console thread.
struct HookRecorder {
  // The hooks are called without an object, so their records are static. They outlast a test and
  // are therefore cleared at its start.
  static inline std::vector<bool> trays;
  static inline std::vector<std::pair<unsigned, std::u16string>> boxes;
  static void tray(bool on) { trays.push_back(on); }
  // The text is copied, so the record does not depend on the caller's buffer.
  static void box(unsigned flags, const char16_t* text) { boxes.emplace_back(flags, text); }
};

TEST_F(HostWindowTest, GuiEnableShowsTheTrayAndEngineBoxesGoToTheConsoleThread) {
  start_engine("[GUI]\nStopIfNoTasks=0\nEnableDialogs=1\n");
  HookRecorder::trays.clear();
  HookRecorder::boxes.clear();
  // Only the tray and the box hook are filled in. The table is a local variable, so null is
  // registered before the test ends.
  const HostUiHooks hooks{HookRecorder::tray, HookRecorder::box, nullptr, nullptr, nullptr, nullptr};
  host_ui_register(&hooks);
  note_engine_thread();
  // SendMessage returns after the message has been handled, so the record can be checked at once.
  EXPECT_EQ(SendMessage(monitor_window(), kMsgGuiEnable, 0, 0), 0);
  EXPECT_EQ(HookRecorder::trays, std::vector<bool>{true});
  // -1 is the result when the box was handed to the hook. With dialogs disabled the result is 1
  // and nothing is recorded.
  EXPECT_EQ(PymMessageBox(0x30, "Disk nearly full"), -1);
  ASSERT_EQ(HookRecorder::boxes.size(), 1u);
  EXPECT_EQ(HookRecorder::boxes[0].second, u"Disk nearly full");
  setting_set_bool(setting_row::GUI_EnableDialogs, false);
  EXPECT_EQ(PymMessageBox(0x30, "not shown"), 1);
  EXPECT_EQ(HookRecorder::boxes.size(), 1u);
  host_ui_register(nullptr);
  // Writes out pending log lines first, so that the file read next contains them.
  log_flush_all();
  EXPECT_NE(dir->log().find("OnCmdGuiEnable: RunningAsService=FALSE\n"), std::string::npos) << dir->log();
}

TEST_F(HostWindowTest, ThePanelOpensAtTheStartUnlessADebuggerHoldsTheEngine) {
  start_engine("[GUI]\nShowCtlPanel=1\n");
  EXPECT_TRUE(host_ui_panel_at_start());
  // The last function answers true, which is what keeps the panel closed; the other four do
  // nothing. The table is static because its address is handed over.
  static const DebugHooks held{[](TaskContext*) {}, [](TaskContext*) {}, [](TaskContext*, const char*) {},
                               [](TaskContext*, const char*) {}, [] { return true; }};
  set_debug_hooks(&held);
  EXPECT_FALSE(host_ui_panel_at_start()) << "not over the workbench that debugs the engine";
  // Taken out before the setting changes, so the last check fails to open the panel on account of
  // the setting alone.
  set_debug_hooks(nullptr);
  setting_set_bool(setting_row::GUI_ShowCtlPanel, false);
  EXPECT_FALSE(host_ui_panel_at_start());
}

}  // namespace
