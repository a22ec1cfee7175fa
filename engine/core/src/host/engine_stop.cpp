// The stop sequence and the ways out of the engine.
#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "engine/task.h"
#include "inikeys/ini_keys.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

// Stops the engine in one of two ways: engine_exit ends the process after a configured pause,
// while engine_stop_and_leave lets the main loop return to its caller. Both log the reason and
// clear the current task before PymStop runs the stop table. g_stopped makes a second stop fatal.
bool g_stopped = false;

void leave_engine(const std::string& lines) {
  // Written before PymStop, since the stop table includes the log's own stop step.
  log_write_utf8(build_banner());
  log_write_utf8(lines);
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  PymStop();
}

}  // namespace

void PymStop() {
  if (g_stopped) {
    MessageBox(0, "PymStop called twice", "QEL Fatal Error", 0x50010);
    std::_Exit(1);
  }
  g_stopped = true;
  std::size_t n = 0;
  const EngineStop* stops = engine_stops(&n);
  for (std::size_t i = 0; i < n; ++i)
    if (stops[i].stop) stops[i].stop();
  // The settings were read before any module started.
  settings_free();
}

void engine_exit(int code, const char* text) {
  leave_engine(std::string("\nStopping: ") + text + "\n");
  Sleep(static_cast<DWORD>(ini_read(ini_key::Settings_TimeToSleepBeforeExit)));
  std::exit(code);
}

void engine_stop_and_leave(const char* text) {
  leave_engine(std::string("\nStopping: ") + text + "\n");
  engine_leave_loop();
}

int service_stop() {
  engine_stop_and_leave("Service stopped");
  return 0;
}

// A null text gets the default reason, because engine_exit builds a string from it.
void external_stop(int code, const char* text) {
  engine_exit(code, text ? text : "Command from external application (e.g. workbench)");
}
