// The start sequence's steps in their fixed order. Steps of modules that are
// not part of this engine yet have no function and are not run; they slot in
// here when their modules arrive.
#include "engine/builtins.h"
#include "engine/console_builtins.h"
#include "engine/files.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/runtime.h"
#include "engine/serial.h"
#include "engine/start.h"
#include "engine/tables.h"
#include "engine/task.h"
#include "engine/trace.h"
#include "partition.h"
#include "plugin_interface.h"
#include "telephony/rm_engine.h"

namespace {

// Holds the start steps as one constant table and hands it out with its length; nothing here runs
// a step. Each row has a name, a function that reports success or failure, and a mark that says
// when the row applies. Rows that need no work but still count as steps share this function, which
// just succeeds, unlike the rows with a null function.
bool succeeds() { return true; }

// The plug-in step stands twice, before the file and table builtins as LoadEarly and after the
// other builtins as LoadLate. One start may run only one of the two, since RLLOnPymStart first
// empties the plug-in table and would lose the records of an earlier run.
const StartStep kSteps[] = {
    {"VariableOnPymStart", VariableOnPymStart, StartStep::Always},
    {"CommandWindowOnPymStart", CommandWindowOnPymStart, StartStep::Always},
    {"VidOnPymStart", VidOnPymStart, StartStep::Always},
    {"LogOnPymStart", LogOnPymStart, StartStep::Always},
    {"ProgOnPymStart", ProgOnPymStart, StartStep::Always},
    {"TaskOnPymStart", TaskOnPymStart, StartStep::Always},
    {"RLLOnPymStart", RLLOnPymStart, StartStep::LoadEarly},
    {"FileIoHackOnPymStart", nullptr, StartStep::Always},
    {"BiFilOnPymStart", BiFilOnPymStart, StartStep::Always},
    {"PartParOnPymStart", PartParOnPymStart, StartStep::Always},
    {"AutoScanOnPymStart", succeeds, StartStep::Always},
    {"TimerOnPymStart", TimerOnPymStart, StartStep::Always},
    {"R4SrlOnPymStart", nullptr, StartStep::Always},
    {"BiScOnPymStart", succeeds, StartStep::Always},
    {"PrParOnPymStart", succeeds, StartStep::Always},
    {"BiBufOnPymStart", BiBufOnPymStart, StartStep::Always},
    {"BiDbOnPymStart", BiDbOnPymStart, StartStep::Always},
    {"BiDcbOnPymStart", nullptr, StartStep::Always},
    {"BiDtiOnPymStart", nullptr, StartStep::Always},
    {"BiGcOnPymStart", nullptr, StartStep::Always},
    {"BiFxOnPymStart", succeeds, StartStep::Always},
    {"BiGlbOnPymStart", BiGlbOnPymStart, StartStep::Always},
    {"BiGlbxOnPymStart", BiGlbxOnPymStart, StartStep::Always},
    {"BiGrpOnPymStart", BiGrpOnPymStart, StartStep::Always},
    {"BiMsgOnPymStart", BiMsgOnPymStart, StartStep::Always},
    {"BiSemOnPymStart", BiSemOnPymStart, StartStep::Always},
    {"BiSemxOnPymStart", BiSemxOnPymStart, StartStep::Always},
    {"BiSerOnPymStart", BiSerOnPymStart, StartStep::Always},
    {"BiTraceOnPymStart", BiTraceOnPymStart, StartStep::Always},
    {"BiVidOnPymStart", BiVidOnPymStart, StartStep::Always},
    {"BiOrvelOnPymStart", BiOrvelOnPymStart, StartStep::Always},
    {"BiKbOnPymStart", BiKbOnPymStart, StartStep::Always},
    {"RLLOnPymStart", RLLOnPymStart, StartStep::LoadLate},
    {"SysTrayOnPymStart", SysTrayOnPymStart, StartStep::Always},
};

}  // namespace

// The count comes from the table's size, so a new row needs no change here. The table is static:
// the pointer stays valid and is not the caller's to free.
const StartStep* start_steps(std::size_t* count) {
  *count = sizeof kSteps / sizeof kSteps[0];
  return kSteps;
}
