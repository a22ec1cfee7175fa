// The engine's modules in their fixed start order. Modules that are not part
// of this engine yet have no functions; those above the core (the device
// binding) bind theirs by name when they are linked in.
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

// Plug-ins load early or late as the settings say; either way they are
// unloaded first, before the modules they use stop.
EngineModule g_modules[] = {
    {"VariableOnPymStart", VariableOnPymStart, VariableOnPymStop, EngineModule::Always},
    {"CommandWindowOnPymStart", CommandWindowOnPymStart, nullptr, EngineModule::Always},
    {"VidOnPymStart", VidOnPymStart, VidOnPymStop, EngineModule::Always},
    {"LogOnPymStart", LogOnPymStart, log_stop, EngineModule::Always},
    {"ProgOnPymStart", ProgOnPymStart, ProgOnPymStop, EngineModule::Always},
    {"TaskOnPymStart", TaskOnPymStart, TaskOnPymStop, EngineModule::Always},
    {"RLLOnPymStart", RLLOnPymStart, nullptr, EngineModule::LoadEarly},
    {"FileIoHackOnPymStart", nullptr, nullptr, EngineModule::Always},
    {"BiFilOnPymStart", BiFilOnPymStart, BiFilOnPymStop, EngineModule::Always},
    {"PartParOnPymStart", PartParOnPymStart, PartParOnPymStop, EngineModule::Always},
    {"AutoScanOnPymStart", succeeds, nullptr, EngineModule::Always},
    {"TimerOnPymStart", TimerOnPymStart, TimerOnPymStop, EngineModule::Always},
    {"R4SrlOnPymStart", nullptr, nullptr, EngineModule::Always},
    {"BiScOnPymStart", succeeds, nullptr, EngineModule::Always},
    {"PrParOnPymStart", succeeds, nullptr, EngineModule::Always},
    {"BiBufOnPymStart", BiBufOnPymStart, BiBufOnPymStop, EngineModule::Always},
    {"BiDbOnPymStart", BiDbOnPymStart, BiDbOnPymStop, EngineModule::Always},
    {"BiDcbOnPymStart", nullptr, nullptr, EngineModule::Always},
    {"BiDtiOnPymStart", nullptr, nullptr, EngineModule::Always},
    {"BiGcOnPymStart", nullptr, nullptr, EngineModule::Always},
    {"BiFxOnPymStart", succeeds, nullptr, EngineModule::Always},
    {"BiGlbOnPymStart", BiGlbOnPymStart, BiGlbOnPymStop, EngineModule::Always},
    {"BiGlbxOnPymStart", BiGlbxOnPymStart, BiGlbxOnPymStop, EngineModule::Always},
    {"BiGrpOnPymStart", BiGrpOnPymStart, BiGrpOnPymStop, EngineModule::Always},
    {"BiMsgOnPymStart", BiMsgOnPymStart, BiMsgOnPymStop, EngineModule::Always},
    {"BiSemOnPymStart", BiSemOnPymStart, BiSemOnPymStop, EngineModule::Always},
    {"BiSemxOnPymStart", BiSemxOnPymStart, BiSemxOnPymStop, EngineModule::Always},
    {"BiSerOnPymStart", BiSerOnPymStart, BiSerOnPymStop, EngineModule::Always},
    {"BiTraceOnPymStart", BiTraceOnPymStart, BiTraceOnPymStop, EngineModule::Always},
    {"BiVidOnPymStart", BiVidOnPymStart, BiVidOnPymStop, EngineModule::Always},
    {"BiOrvelOnPymStart", nullptr, nullptr, EngineModule::Always},
    {"BiKbOnPymStart", BiKbOnPymStart, BiKbOnPymStop, EngineModule::Always},
    {"RLLOnPymStart", RLLOnPymStart, rll_unload_all, EngineModule::LoadLate},
    {"SysTrayOnPymStart", SysTrayOnPymStart, host_ui_stop, EngineModule::Always},
};

}  // namespace

const EngineModule* engine_modules(std::size_t* count) {
  *count = sizeof g_modules / sizeof g_modules[0];
  return g_modules;
}

bool bind_engine_module(const char* name, bool (*start)(), void (*stop)()) {
  for (EngineModule& m : g_modules)
    if (std::strcmp(m.name, name) == 0) {
      m.start = start;
      m.stop = stop;
      return true;
    }
  return false;
}
