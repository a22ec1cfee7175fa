// The listing of the device layer's registered resources written at an
// object's run-mode start: per resource type, runs of consecutive indexes
// of one technology.
#pragma once
#include "comobject/log_file.h"

// 'title' (with its line ends) heads the listing; 'always' writes the
// heading whatever the log level, else only at the detailed level.
void ListRegisteredDevices(CLogFile& log, const char* title, bool always);
