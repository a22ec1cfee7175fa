// The engine side of the display front end: loading libengineui, the hooks
// it registers, and what the engine does alone while it runs headless.
#include "engine/host_ui.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/console_clock.h"
#include "engine/debug_hooks.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "kx/opcodes.h"
#include "engine/thread_stats.h"
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/window.h"
#include "plugin_table.h"
#include "settings/settings.h"

namespace {

// Connects the engine to an optional display front end through a table of hooks. host_ui_start
// either loads the display library and calls its start function or, when no display is wanted,
// runs the console clock from a timer. Code that calls a hook checks both the table and that hook
// for null, since either may be absent. The rest reports engine state to whoever asks: task rows,
// the current call and console cells.
std::atomic<const HostUiHooks*> g_hooks{nullptr};
std::atomic<bool> g_stop_question{false};
std::atomic<DWORD> g_engine_system_thread{0};

// A variable that is set but empty counts as not set.
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Without a display the clock still runs in the cell buffer, ticked by the
// engine thread's own pump.
void clock_proc(HWND, UINT, UINT_PTR, DWORD) { console_clock_tick(); }

bool start_headless_clock() {
  // The first tick is made by hand, as the timer fires only after its first 1000 ms.
  console_clock_tick();
  if (SetTimer(0, 0, 1000, clock_proc)) return true;
  return startup_error("SetTimer failed, GetLastError=0x%lx", static_cast<unsigned long>(GetLastError()));
}

// The number can come straight from program code, so one outside the table gives an empty name
// instead of a read past its end.
std::string plugin_function_name(int n) {
  if (n < 0 || static_cast<std::size_t>(n) >= g_plugins.functions.size()) return {};
  return g_plugins.functions[static_cast<std::size_t>(n)].name;
}

// Builtin calls are builtin (one-byte number) and builtinx (two-byte number),
// plug-in calls calltsr and calltsrw likewise.
std::u16string waiting_in(const TaskContext& t) {
  if (t.state != TaskState::Wait && t.state != TaskState::WaitR4Event) return {};
  if (!t.code) return {};
  const std::uint8_t* in = t.code + t.instrStart;
  using kx::Op;
  Op op = Op(in[0]);
  bool wide = op == Op::BuiltinX || op == Op::CallTsrW;
  if (op != Op::Builtin && op != Op::BuiltinX && op != Op::CallTsr && op != Op::CallTsrW) return {};
  // The number starts at byte 2, low byte first in the wide form: 0x34 then 0x12 gives 0x1234, or
  // 4660.
  int number = wide ? int(in[2] | in[3] << 8) : int(in[2]);
  if (op == Op::CallTsr || op == Op::CallTsrW) return u16(plugin_function_name(number).c_str());
  return u16(builtin_name(number));
}

}  // namespace

extern "C" void host_ui_register(const HostUiHooks* hooks) { g_hooks = hooks; }

const HostUiHooks* host_ui() { return g_hooks; }

extern "C" bool host_ui_panel_at_start() {
  return setting_bool(setting_row::GUI_ShowCtlPanel) && !debug_holds_engine();
}

// A service never gets a display, whatever the environment says. QEL_HEADLESS counts only when it
// is exactly "1"; otherwise one non-empty display variable is enough.
bool host_ui_wanted() {
  if (running_as_service()) return false;
  const char* headless = std::getenv("QEL_HEADLESS");
  if (headless && std::strcmp(headless, "1") == 0) return false;
  return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM");
}

// Must run on the engine thread, because it records the caller as that thread before anything
// else. A missing library and a missing EngineUiStart end in the same error.
bool host_ui_start() {
  note_engine_thread();
  if (!host_ui_wanted()) return start_headless_clock();
  HMODULE lib = LoadLibrary(display_library_name());
  auto start = lib ? reinterpret_cast<bool (*)()>(GetProcAddress(lib, "EngineUiStart")) : nullptr;
  if (!start)
    return startup_error("VidOnPymStart, cannot load the display library %s",
                         plat::ModuleFileName(display_library_name()).c_str());
  return start();
}

// Runs as the last start row, after the log's own, so the priority warnings held back until now
// can be written.
bool SysTrayOnPymStart() {
  write_priority_warnings();
  const HostUiHooks* h = host_ui();
  if (h && h->tray_set_visible) h->tray_set_visible(setting_bool(setting_row::TrayIcon_Show));
  return true;
}

void close_ctl_panel() {
  const HostUiHooks* h = host_ui();
  if (h && h->close_ctl_panel) h->close_ctl_panel();
}

// The stop hook is called while the table is still registered. Afterwards host_ui() gives null and
// callers take their paths for no front end.
void SysTrayOnPymStop() {
  const HostUiHooks* h = host_ui();
  if (h && h->stop) h->stop();
  g_hooks = nullptr;
}

void note_engine_thread() { g_engine_system_thread = GetCurrentThreadId(); }
unsigned long engine_system_thread_id() { return g_engine_system_thread; }
// Until note_engine_thread has run, the stored id is 0 and the answer is false on any thread.
bool on_engine_thread() { return g_engine_system_thread != 0 && g_engine_system_thread == GetCurrentThreadId(); }

void set_stop_question(bool pending) { g_stop_question = pending; }
bool stop_question_pending() { return g_stop_question; }

// Returns 1 when dialogs are switched off, and -1 when a box is already open or the front end took
// the text, since its hook gives no answer. Only the last path returns a real button, so callers
// must not read -1 as a choice.
int PymMessageBox(unsigned flags, const std::string& text) {
  static std::atomic<bool> open{false};
  if (!setting_bool(setting_row::GUI_EnableDialogs)) return 1;
  if (open) {
    log_printf("@W Re-entrant call to PymMessageBox(%s)\n", text.c_str());
    return -1;
  }
  const HostUiHooks* h = host_ui();
  if (h && h->message_box && on_engine_thread()) {
    h->message_box(flags, u16(text.c_str()).c_str());
    return -1;
  }
  open = true;
  int button = MessageBox(0, text.c_str(), "QEL", flags | MB_TOPMOST | MB_SETFOREGROUND);
  open = false;
  return button;
}

// Slots without a live task are skipped, so a row's index is not its task number; use the number
// field.
std::vector<TaskRow> task_rows() {
  std::vector<TaskRow> rows;
  for (int n = 0; n < tasks_created(); ++n) {
    TaskContext* t = task_by_number(n);
    if (!t || t->state == TaskState::None) continue;
    TaskRow r;
    r.number = t->number;
    r.name = t->program ? t->program->name : u"";
    r.state = static_cast<int>(t->state);
    r.ip = t->pc;
    r.depth = t->depth;
    r.stackArea = t->strTop;
    r.frame = t->frame;
    r.flags = t->flags;
    r.func = waiting_in(*t);
    r.timerSecs = timer_elapsed_secs(t->number);
    rows.push_back(std::move(r));
  }
  return rows;
}

// The engine thread writes these plainly on every call; a torn read is
// impossible for an aligned int, and a stale one only names the previous call.
std::string engine_calling() {
  // A plug-in call is looked for first and hides a builtin number; a negative value means no call
  // of that kind.
  int plugin = std::atomic_ref<int>(g_plugins.current).load(std::memory_order_relaxed);
  if (plugin >= 0) return plugin_function_name(plugin);
  int builtin = std::atomic_ref<int>(g_call.current).load(std::memory_order_relaxed);
  return builtin >= 0 ? builtin_name(builtin) : std::string();
}

long console_cell_value(long index) {
  // Cells are counted row by row: index kConsoleCols + 3 is row 1, column 3. The attribute goes
  // above the low 16 bits, so attribute 7 with character 0x41 gives 0x70041. An index outside the
  // console gives -1.
  if (index < 0 || index >= kConsoleCells) return -1;
  ConsoleCell c = console().cell(static_cast<int>(index / kConsoleCols), static_cast<int>(index % kConsoleCols));
  return static_cast<long>(c.attr) << 16 | c.ch;
}
