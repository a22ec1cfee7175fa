// PymDllStart and the start sequence.
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>

#include "engine/builtins.h"
#include "engine/device_hooks.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "inikeys/ini_keys.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/thread_name.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

// Brings the engine up on the calling thread and then keeps that thread in the main loop.
// PymDllStart records the thread, the parameters and the module path, and PymStart loads the
// settings and runs the module table in order, where the first step that fails ends the start.
// Programs named by the parameters and then by the settings are loaded and made into tasks after
// that. These variables are filled before PymStart, because load_settings and running_as_service
// read them during the start.
PymStartParams* g_params = nullptr;
bool g_started = false;
std::string g_module_path;
std::thread::id g_engine_thread;

// Leaves through _Exit, so neither the stop steps nor the host's exit callback run.
[[noreturn]] void fatal(const char* text, unsigned flags) {
  MessageBox(0, text, "QEL Fatal Error", flags);
  std::_Exit(1);
}

// The note names the step a crashed start reached. It is rewritten in place
// as the file's last line, not forced to disk: a lost note costs little,
// while replacing the whole file at each step cost much of the start. The
// debugger output keeps every step.
void announce(const char* step) {
  if (!ini_write_note(ini_key::StartupLog_LastStep, step))
    fatal("Failed to write to QEL.INI", 0x10);
  debug_printf("StartupLog LastStep=%s\n", step);
}

// dladdr tells which loaded object holds the code of PymStart, so the answer is the engine's own
// binary even when another executable loaded it. If realpath fails, the loader's name is used as
// it stands. An empty result means the object was not found, and PymDllStart ends the process on
// it.
std::string own_module_path() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&PymStart), &info) || !info.dli_fname) return {};
  char buf[4096];
  if (realpath(info.dli_fname, buf)) return buf;
  return info.dli_fname;
}

void set_locale() {
  const char* ct = std::setlocale(LC_CTYPE, nullptr);
  debug_printf("Conversion type is: %s\n", ct ? ct : "NULL");
  std::string want = ini_read(ini_key::Localization_locale);
  if (!plat::IEquals(want, "notspecified")) {
    // setlocale returns null and changes nothing when it does not know the name, so the fallback
    // message reports the locale still in force.
    if (const char* set = std::setlocale(LC_ALL, want.c_str())) {
      debug_printf("Locale set to: %s\n", set);
    } else {
      debug_printf("Failed to set locale using 'locale=%s\n", want.c_str());
      debug_printf("Locale left at default: %s\n", std::setlocale(LC_ALL, nullptr));
    }
  } else {
    debug_printf("Locale left at default: %s\n", std::setlocale(LC_ALL, nullptr));
  }
  // LC_CTYPE goes back to "C" whatever was chosen above, so character classes and multibyte
  // conversion do not depend on the ini file. The other categories keep the chosen locale.
  std::setlocale(LC_CTYPE, "C");
  debug_printf("Conversion type is: %s\n", std::setlocale(LC_CTYPE, nullptr));
}

// The settings in use: every key whose value differs from its default.
void log_settings() {
  std::string file = settings_file_name();
  if (file.empty() && g_params->settingsPath) file = utf8(g_params->settingsPath);
  log_printf("Settings file %s\n", file.c_str());
  std::string section;
  // Prints a heading only when the section changes from the line before. The keys come in three
  // passes by type, so a section with both a changed int and a changed string can get its heading
  // twice.
  auto line = [&section](const std::string& sec, const std::string& text) {
    if (sec != section) log_printf("\t[%s]\n", sec.c_str());
    section = sec;
    log_printf("\t%s\n", text.c_str());
  };
  setting_rewind();
  SettingInfo<int> i;
  while (setting_next_int(i))
    if (i.value != i.def) line(i.section, i.key + "=" + std::to_string(i.value));
  SettingInfo<bool> b;
  while (setting_next_bool(b))
    if (b.value != b.def) line(b.section, b.key + "=" + (b.value ? "1" : "0"));
  SettingInfo<std::string> s;
  while (setting_next_string(s))
    if (s.value != s.def) line(s.section, s.key + "=" + s.value);
  log_printf("\n");
}

// One reported message is enough to fail the load, even if settings_load itself returns true. The
// path is empty when the host gave none.
bool load_settings() {
  std::string path = g_params->settingsPath ? utf8(g_params->settingsPath) : std::string();
  bool failed = false;
  bool ok = settings_load(path, [&failed](const std::string& m) {
    failed = true;
    startup_error("%s", m.c_str());
  });
  return ok && !failed;
}

// The early and late rows exclude each other: with RLLs_LoadEarly set, the LoadEarly row runs and
// the LoadLate row is passed over without a note. A row without a function counts as done. After a
// failure PymDllStart leaves through engine_exit, which runs the whole stop table, so a stop
// function must cope with a module that never started.
int run_start_steps() {
  bool early = setting_bool(setting_row::RLLs_LoadEarly);
  std::size_t n = 0;
  const EngineModule* modules = engine_modules(&n);
  for (std::size_t i = 0; i < n; ++i) {
    const EngineModule& m = modules[i];
    if ((m.when == EngineModule::LoadEarly && !early) || (m.when == EngineModule::LoadLate && early)) continue;
    announce(m.name);
    if (m.start && !m.start()) return false;
  }
  return true;
}

}  // namespace

std::thread::id engine_thread_id() { return g_engine_thread; }
const PymStartParams* start_params() { return g_params; }
// False until PymDllStart has stored the parameters.
bool running_as_service() { return g_params && g_params->serviceFlag; }
const std::string& engine_module_path() { return g_module_path; }

int message_box(const std::string& text, unsigned flags) { return PymMessageBox(flags, text); }

// The result is false in every case, so a failing step can report and return in one statement. The
// box obeys GUI_EnableDialogs; with dialogs off, the text reaches only the debugger and, once
// open, the log.
bool startup_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  OutputDebugString(text.c_str());
  if (log_is_open()) log_printf("QEL Startup Error\n%s\n", text.c_str());
  message_box(text, 0x10);
  return false;
}

bool out_of_memory() { return startup_error("Not enough memory"); }

// g_started is not reset, so a process can start the engine only once. The settings must be loaded
// before run_start_steps, which reads one of them to choose its rows.
bool PymStart() {
  if (g_started) fatal("PymStart called twice", 0x50010);
  g_started = true;
  announce("VerifyOrvelDllVersion");
  if (!device_layer_verified()) return false;
  // Sockets and named objects go nowhere but a private runtime folder.
  if (plat::RuntimeDir().empty()) return startup_error("%s", plat::RuntimeDirProblem().c_str());
  register_core_builtins();
  if (!load_settings()) return false;
  return run_start_steps();
}

// Any failure here ends the process: engine_exit does not return, so MakeTask is reached only with
// a loaded program.
int start_program(const std::u16string& path) {
  LoadedProgram* p = nullptr;
  std::string shown = utf8(path.c_str());
  int r = load_program(path, &p);
  if (r == 2) startup_error("Cannot open program file \"%s\"", shown.c_str());
  else if (r != 0) startup_error("Error %d program file \"%s\"", r, shown.c_str());
  if (r != 0) engine_exit(1, "Startup failed");
  TaskContext* t = nullptr;
  r = MakeTask(p, &t, -1);
  if (r != 0) {
    startup_error("Error %d MakeTask(%s)", r, shown.c_str());
    engine_exit(1, "Startup failed");
  }
  return 0;
}

extern "C" void PymDllStart(PymStartParams* params) {
  g_engine_thread = std::this_thread::get_id();
  plat::NameThisThread("engine-tasks");
  // A write past the file-size limit is an error of that write, not the
  // end of the engine.
  std::signal(SIGXFSZ, SIG_IGN);
  install_crash_handler(setting_int(setting_row::Exceptions_Handler));
  if (params->exitCallback) std::atexit(params->exitCallback);
  params->shortNameFlag = ini_read(ini_key::Compatibility_UseShortKxNames);
  g_params = params;
  g_module_path = own_module_path();
  if (g_module_path.empty()) fatal("GetModuleFileName failed", 0x10);
  set_locale();
  if (!PymStart()) {
    if (log_is_open()) {
      log_printf("QEL exit: Initialization failed\n");
      log_flush_all();
    }
    engine_exit(1, "Initialization failed");
  }
  log_settings();
  int started = 0;
  // Reads at most 32 entries whatever the count says: a programCount of 40 starts the first 32.
  for (std::uint32_t i = 0; i < params->programCount && i < 32; ++i, ++started)
    start_program(params->programs[i]);
  // Adds k to the first row's number, so the sixteen AutoStart rows must stay next to each other
  // in the settings table. Empty rows are skipped, so gaps between programs are allowed.
  for (int k = 0; k < 16; ++k) {
    std::u16string prog = setting_string_w(setting_row::AutoStart_KXProgram1 + k);
    if (prog.empty()) continue;
    start_program(prog);
    ++started;
  }
  if (started == 0 && setting_bool(setting_row::GUI_StopIfNoTasks)) {
    message_box("No active tasks, QEL is stopping", 0x40);
    engine_exit(0, "No active tasks");
  }
  log_flush_all();
  engine_main_loop();
  // Reached only when the main loop returns, as after engine_stop_and_leave; engine_exit ends the
  // process without coming back here.
  restore_signal_stack();
}
