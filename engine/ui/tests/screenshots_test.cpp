// Pictures of the runtime host's windows for a person to look at: the
// console window with a running program's screen, every host dialog, the
// modal questions and the console window's menu.
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "about_dialog.h"
#include "control_panel.h"
#include "engine/console.h"
#include "engine/hostlock.h"
#include "host_window.h"
#include "interface_dialog.h"
#include "log_dialog.h"
#include "password_dialogs.h"
#include "rlls_dialog.h"
#include "system_dialogs.h"
#include "tasks_dialog.h"
#include "ui_fixture.h"

namespace {

// Starts an engine with fixed settings, builds the host's windows on it and saves a picture of
// each under a fixed name. The pictures are not compared with anything; a test fails only when a
// screenshot or a setup step does. Plain dialogs are built and captured directly, while modal ones
// and the menu are captured from callbacks registered before the call that opens them. Those
// callbacks also close the window, so that the test can go on.
const char* kSettings =
    "[GUI]\nStopIfNoTasks=0\nShowCtlPanel=0\nAboutBoxText=Night shift, lines 1-24\n"
    "[PymBox]\nTitle=QEL Lines 1-24\nShowTime=1\n[TrayIcon]\nShow=0\n"
    "[AutoStart]\nKXProgram1=answer.kx\nKXProgram2=fax_back.kx\n";
// Only for the dialogs: the compiler would load them.
const char* kPlugIns = "[RLLs]\nRLL1=dbplug.dll\nRLL2=webplug.dll\n";

// One run of text on the console, placed by zero-based row and column. The attribute packs two
// colours, the text's in the low four bits and the background's in the high four: 0x1F is 15 on 1,
// 0x4F is 15 on 4.
struct Row {
  int row, col;
  const char16_t* text;
  std::uint8_t attr;
};
// What an answering program might have written.
const Row kScreenRows[] = {
    {0, 0, u" QEL Runtime Engine                                                             ", 0x1F},
    {2, 2, u"Line  State       Caller          Called   Program", 0x0E},
    {3, 2, u"  1   Talking     5551212         800      answer.kx", 0x07},
    {4, 2, u"  2   Idle                                 answer.kx", 0x07},
    {5, 2, u"  3   Dialling    5550100                  fax_back.kx", 0x07},
    {6, 2, u"  4   Error       board not ready", 0x4F},
    {8, 2, u"Calls today: 128   Faxes sent: 12", 0x0A},
    {23, 0, u" Esc: stop   F1: help ", 0x70},
};

class Screenshots : public UiTest {};

TEST_F(Screenshots, HostWindowAndTasks) {
  // Started explicitly, because start_task() would otherwise bring the engine up with its own
  // settings, without the title and clock set here.
  start_engine(std::string(kSettings) + "[Task]\nMaxCount=8\n");
  // kLoop does not end by itself, so both tasks are still there when the Tasks dialog is built.
  ASSERT_NE(start_task("answer", kLoop), nullptr);
  ASSERT_NE(start_task("fax_back", kLoop), nullptr);
  console().clear();
  for (const Row& r : kScreenRows) ASSERT_TRUE(console().put(r.row, r.col, r.text, r.attr));
  HostWindow host;
  EXPECT_TRUE(qeltest::screenshot(host.view(), "engine_host_window"));
  TasksDialog tasks(nullptr);
  tasks.list()->topLevelItem(0)->setSelected(true);
  EXPECT_TRUE(qeltest::screenshot(&tasks, "engine_tasks_dialog"));
}

TEST_F(Screenshots, HostDialogs) {
  start_engine(std::string(kSettings) + kPlugIns);
  // Factories instead of finished dialogs: each dialog is built at its turn, with the engine
  // already up, and destroyed before the next one is made.
  const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> dialogs[] = {
      {"engine_control_panel", [] { return std::make_unique<ControlPanel>(nullptr); }},
      {"engine_interface_dialog", [] { return std::make_unique<InterfaceDialog>(nullptr); }},
      {"engine_log_dialog", [] { return std::make_unique<LogDialog>(nullptr); }},
      {"engine_autostart_dialog", [] { return std::make_unique<AutoStartDialog>(nullptr); }},
      {"engine_rlls_dialog", [] { return std::make_unique<RllsDialog>(nullptr); }},
      {"engine_threads_dialog", [] { return std::make_unique<ThreadsDialog>(nullptr); }},
      {"engine_priorities_dialog", [] { return std::make_unique<PrioritiesDialog>(nullptr); }},
      {"engine_tester_dialog", [] { return std::make_unique<TesterDialog>(nullptr); }},
      {"engine_set_password_dialog", [] { return std::make_unique<SetPasswordDialog>(nullptr); }},
  };
  for (const auto& [name, make] : dialogs) {
    std::unique_ptr<QWidget> d = make();
    EXPECT_TRUE(qeltest::screenshot(d.get(), name));
  }
}

// The dialogs shown modally, taken while they wait for an answer.
TEST_F(Screenshots, ModalQuestionsAndTheMenu) {
  start_engine(kSettings);
  HostWindow host;
  // Returns a callback that holds the name by value. The reject() ends the modal wait; without it
  // the call that opened the dialog would not return.
  const auto shoot_and_close = [](const char* name) {
    return [name](QWidget* w) {
      EXPECT_TRUE(qeltest::screenshot(w, name));
      static_cast<QDialog*>(w)->reject();
    };
  };
  qeltest::when_modal(shoot_and_close("engine_about_dialog"));
  show_about(nullptr);
  qeltest::when_modal(shoot_and_close("engine_stop_confirmation"));
  host.stop_command();
  // Without a stored password password_check() succeeds with no dialog, and there would be nothing
  // to capture.
  ASSERT_TRUE(password_store("open sesame"));
  qeltest::when_modal(shoot_and_close("engine_password_check"));
  EXPECT_FALSE(password_check(nullptr));
  // The menu is a popup and not a modal dialog, so it has a hook of its own, set before the
  // right-button press that opens it.
  qeltest::when_popup([](QMenu* menu) {
    EXPECT_TRUE(qeltest::screenshot(menu, "engine_console_menu"));
    menu->close();
  });
  QTest::mousePress(host.view(), Qt::RightButton, {}, QPoint(40, 40));
}

}  // namespace
