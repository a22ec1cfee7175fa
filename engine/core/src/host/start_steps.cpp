// The engine's start and stop steps in their fixed orders. Steps of modules
// above the core (the device binding) have no function here: those modules
// bind theirs by name when they are linked in.
#include <cstring>

#include "engine/builtins.h"
#include "engine/console_builtins.h"
#include "engine/files.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/serial.h"
#include "engine/start.h"
#include "engine/tables.h"
#include "engine/task.h"
#include "engine/trace.h"
#include "partition.h"
#include "plugin_interface.h"

namespace {

bool succeeds() { return true; }

void log_stop() {
  log_printf("QEL stopped.\n");
  LogOnPymStop();
}

// The console thread reads the settings and writes the log: it ends before them.
void host_ui_stop() {
  close_ctl_panel();
  SysTrayOnPymStop();
}

// Every row is announced in [StartupLog] before it runs, a row whose module
// this engine lacks too; the plug-ins' row is taken early or late as the
// settings say.
EngineModule g_modules[] = {
    {"VariableOnPymStart", VariableOnPymStart, EngineModule::Always},
    {"CommandWindowOnPymStart", CommandWindowOnPymStart, EngineModule::Always},
    {"VidOnPymStart", VidOnPymStart, EngineModule::Always},
    {"LogOnPymStart", LogOnPymStart, EngineModule::Always},
    {"ProgOnPymStart", ProgOnPymStart, EngineModule::Always},
    {"TaskOnPymStart", TaskOnPymStart, EngineModule::Always},
    {"RLLOnPymStart", RLLOnPymStart, EngineModule::LoadEarly},
    {"FileIoHackOnPymStart", nullptr, EngineModule::Always},
    {"BiFilOnPymStart", BiFilOnPymStart, EngineModule::Always},
    {"PartParOnPymStart", PartParOnPymStart, EngineModule::Always},
    {"AutoScanOnPymStart", succeeds, EngineModule::Always},
    {"TimerOnPymStart", TimerOnPymStart, EngineModule::Always},
    {"R4SrlOnPymStart", nullptr, EngineModule::Always},
    {"BiScOnPymStart", succeeds, EngineModule::Always},
    {"PrParOnPymStart", nullptr, EngineModule::Always},
    {"BiBufOnPymStart", BiBufOnPymStart, EngineModule::Always},
    {"BiDbOnPymStart", BiDbOnPymStart, EngineModule::Always},
    {"BiDcbOnPymStart", nullptr, EngineModule::Always},
    {"BiDtiOnPymStart", nullptr, EngineModule::Always},
    {"BiGcOnPymStart", nullptr, EngineModule::Always},
    {"BiFxOnPymStart", succeeds, EngineModule::Always},
    {"BiGlbOnPymStart", BiGlbOnPymStart, EngineModule::Always},
    {"BiGlbxOnPymStart", BiGlbxOnPymStart, EngineModule::Always},
    {"BiGrpOnPymStart", BiGrpOnPymStart, EngineModule::Always},
    {"BiMsgOnPymStart", BiMsgOnPymStart, EngineModule::Always},
    {"BiSemOnPymStart", BiSemOnPymStart, EngineModule::Always},
    {"BiSemxOnPymStart", BiSemxOnPymStart, EngineModule::Always},
    {"BiSerOnPymStart", BiSerOnPymStart, EngineModule::Always},
    {"BiTraceOnPymStart", BiTraceOnPymStart, EngineModule::Always},
    {"BiVidOnPymStart", BiVidOnPymStart, EngineModule::Always},
    {"BiOrvelOnPymStart", nullptr, EngineModule::Always},
    {"BiKbOnPymStart", BiKbOnPymStart, EngineModule::Always},
    {"RLLOnPymStart", RLLOnPymStart, EngineModule::LoadLate},
    {"SysTrayOnPymStart", SysTrayOnPymStart, EngineModule::Always},
};

// The stop steps in their order, each run whatever the others did. Plug-ins
// go first, before the modules they use; the console thread, which reads the
// settings and writes the log, ends before both.
EngineStop g_stops[] = {
    {"CtlPanelOnPymStop", host_ui_stop},
    {"RLLOnPymStop", rll_unload_all},
    {"BiBufOnPymStop", BiBufOnPymStop},
    {"BiDbOnPymStop", BiDbOnPymStop},
    {"BiDcbOnPymStop", nullptr},
    {"BiGcOnPymStop", nullptr},
    {"BiFilOnPymStop", BiFilOnPymStop},
    {"BiFaxOnPymStop", nullptr},
    {"BiGlbOnPymStop", BiGlbOnPymStop},
    {"BiGlbxOnPymStop", BiGlbxOnPymStop},
    {"BiGrpOnPymStop", BiGrpOnPymStop},
    {"BiMsgOnPymStop", BiMsgOnPymStop},
    {"BiSemOnPymStop", BiSemOnPymStop},
    {"BiSemxOnPymStop", BiSemxOnPymStop},
    {"BiSerOnPymStop", BiSerOnPymStop},
    {"BiTraceOnPymStop", BiTraceOnPymStop},
    {"BiVidOnPymStop", BiVidOnPymStop},
    {"BiScOnPymStop", nullptr},
    {"BiOrvelOnPymStop", nullptr},
    {"BiKbOnPymStop", BiKbOnPymStop},
    {"du_free_boards", nullptr},
    {"TimerOnPymStop", TimerOnPymStop},
    {"PrParOnPymStop", nullptr},
    {"TaskOnPymStop", TaskOnPymStop},
    {"ProgOnPymStop", ProgOnPymStop},
    {"PartParOnPymStop", PartParOnPymStop},
    {"LogOnPymStop", log_stop},
    {"VidOnPymStop", VidOnPymStop},
    {"VariableOnPymStop", VariableOnPymStop},
};

}  // namespace

const EngineModule* engine_modules(std::size_t* count) {
  *count = sizeof g_modules / sizeof g_modules[0];
  return g_modules;
}

const EngineStop* engine_stops(std::size_t* count) {
  *count = sizeof g_stops / sizeof g_stops[0];
  return g_stops;
}

bool bind_engine_start(const char* name, bool (*start)()) {
  for (EngineModule& m : g_modules)
    if (std::strcmp(m.name, name) == 0) {
      m.start = start;
      return true;
    }
  return false;
}

bool bind_engine_stop(const char* name, void (*stop)()) {
  for (EngineStop& s : g_stops)
    if (std::strcmp(s.name, name) == 0) {
      s.stop = stop;
      return true;
    }
  return false;
}
