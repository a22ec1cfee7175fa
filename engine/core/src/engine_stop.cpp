// The stop sequence and the ways out of the engine.
#include <cstdlib>
#include <string>

#include "engine/builtins.h"
#include "engine/console_builtins.h"
#include "engine/files.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/serial.h"
#include "engine/start.h"
#include "engine/tables.h"
#include "engine/task.h"
#include "engine/trace.h"
#include "inikeys/ini_keys.h"
#include "partition.h"
#include "plugin_interface.h"
#include "telephony/rm_engine.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

bool g_stopped = false;

void leave_engine(const std::string& lines) {
  log_write_utf8(build_banner());
  log_write_utf8(lines);
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  PymStop();
}

}  // namespace

// Every stop step runs whatever the others did, in this fixed order; each
// tolerates a module that never started.
void PymStop() {
  if (g_stopped) {
    MessageBox(0, "PymStop called twice", "QEL Fatal Error", 0x50010);
    std::_Exit(1);
  }
  g_stopped = true;
  close_ctl_panel();
  rll_unload_all();
  BiOrvelOnPymStop();
  BiBufOnPymStop();
  BiDbOnPymStop();
  BiFilOnPymStop();
  BiGlbOnPymStop();
  BiGlbxOnPymStop();
  BiGrpOnPymStop();
  BiMsgOnPymStop();
  BiSemOnPymStop();
  BiSemxOnPymStop();
  BiSerOnPymStop();
  BiTraceOnPymStop();
  BiVidOnPymStop();
  BiKbOnPymStop();
  TimerOnPymStop();
  TaskOnPymStop();
  ProgOnPymStop();
  PartParOnPymStop();
  // The console thread reads the settings and writes the log: it ends first.
  SysTrayOnPymStop();
  log_printf("QEL stopped.\n");
  LogOnPymStop();
  VidOnPymStop();
  settings_free();
  VariableOnPymStop();
}

void engine_exit(int code, const char* text) {
  leave_engine(std::string("\nStopping: ") + text + "\n");
  Sleep(static_cast<DWORD>(ini_read(ini_key::Settings_TimeToSleepBeforeExit)));
  std::exit(code);
}

int service_stop() {
  leave_engine("\nStopping: Service stopped\n");
  return 0;
}

void external_stop(int code, const char* text) {
  engine_exit(code, text ? text : "Command from external application (e.g. workbench)");
}
