// Log levels of the objects that use the device layer: a level sets the
// object's log, the module's log and the device layer's vendor-API trace
// switches together (0: all off; 1: enabled logs, call results and events;
// 2 and any other value: detailed logs, every switch on).
#pragma once
#include "comobject/log_file.h"

// With WYX.INI [Control] LogForce (default Yes) the level becomes 2.
// Returns the level that was set.
int SetLogLevel(CLogFile& objectLog, int level);
// The module's log and the trace switches only, without LogForce.
void SetModuleLogLevel(int level);
// The object's log client alone: 0 disabled, 1 enabled, else detailed.
void SetLogClientLevel(CLogFile& log, int level);
