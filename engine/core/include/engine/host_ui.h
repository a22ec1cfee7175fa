// The engine's face on a display (console window, control panel, tray icon,
// host dialogs) lives in libengineui, which the engine loads only when a
// display is wanted. The engine reaches it through these hooks; while none
// are registered the engine runs headless and the console exists in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HostUiHooks {
  void (*tray_set_visible)(bool on);
  void (*message_box)(unsigned flags, const char16_t* text);   // message 1053 of the console window
  void (*ask_close)();                                           // Ctrl+Break: the console window's Close
  void (*cancel_stop_question)();
  void (*close_ctl_panel)();
  void (*stop)();   // removes the tray icon and ends the console thread
};

// Called by libengineui once its console thread runs; null unregisters.
extern "C" void host_ui_register(const HostUiHooks* hooks);
// Whether the control panel opens when the console starts: as the settings
// say, but never over the workbench that debugs this engine.
extern "C" bool host_ui_panel_at_start();
const HostUiHooks* host_ui();
// A display is wanted unless the engine runs as a service, QEL_HEADLESS=1,
// or no display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) is named.
bool host_ui_wanted();
// Loads libengineui and starts its console thread (from VidOnPymStart).
bool host_ui_start();
bool SysTrayOnPymStart();
void SysTrayOnPymStop();
void close_ctl_panel();
bool on_engine_thread();
unsigned long engine_system_thread_id();   // the system's thread id, 0 before the start
void note_engine_thread();

// The stop question: pending while the console's stop confirmation is shown.
void set_stop_question(bool pending);
bool stop_question_pending();

// The engine's message box: 1 at once with [GUI] EnableDialogs off; on the
// engine thread with a console window, handed to the console thread (-1);
// otherwise a box of its own, and the button pressed.
int PymMessageBox(unsigned flags, const std::string& text);

// A task slot as the Tasks dialog shows it (engine-window message kMsgTaskList).
struct TaskRow {
  int number = 0;
  std::u16string name;
  int state = 0;
  std::uint32_t ip = 0, depth = 0, stackArea = 0, frame = 0, flags = 0;
  std::u16string func;   // the builtin or plug-in function a waiting task waits in
  long timerSecs = -1;   // since its interval timer started, -1 when it never did
};
std::vector<TaskRow> task_rows();
// The builtin or plug-in function the engine thread runs now, empty when
// none; read from other threads, so only a snapshot.
std::string engine_calling();
// One console cell as the engine-window message kMsgReadCell answers it:
// attribute in bits 16-23, character in bits 0-15; -1 outside the screen.
long console_cell_value(long index);
