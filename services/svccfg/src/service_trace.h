// The service host's trace file (QEL.INI [Service] LogFile, emptied by each
// process at its first line) and its error report, a message box unless
// DialogsEnabled=0.
#pragma once
#include "platform/wintypes.h"

#include <string>

void ServiceTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ReportError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "Win32 error #<n> (0x<n>) '<text>'"; 0 means the last error.
std::string Win32ErrorText(DWORD code = 0);

bool RunningAsService();
void SetRunningAsService();
