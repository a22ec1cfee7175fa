// Where the routing service reports: its log client (one per process) and
// the system journal for start and fatal errors.
#pragma once
#include "comobject/log_file.h"

#include <cstdint>

enum class IcrEvent : std::uint32_t { Loading = 0x40FF0001, Error = 0xC0FF0002 };

CLogFile& ServiceLog();
// Writes the event's text to syslog under the ident "IcrSvc".
void LogEvent(IcrEvent event);
