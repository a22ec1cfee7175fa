// The callbacks the device layer finds by name in its host program: its
// reports and trace lines reach the configurator's console and log.
#include <cstdio>

#include "outputs.h"
#include "velim/client_exports.h"
#include "velim/layer.h"

namespace {


void FormatReport(const ERR_DATA& data, char* text) {
  std::snprintf(text, kWriteSize, "%s (%d %s:%d)\n", data.pszText ? data.pszText : "", data.iErrorNumber,
                data.pszFile ? data.pszFile : "", data.iLine);
}

}  // namespace

extern "C" {

bool OrvelErr(const ERR_DATA& data) {
  char text[kWriteSize];
  FormatReport(data, text);
  if (ErrorsToConsole())
    ConsoleOut("%s", text);
  else
    LogOut("%s", text);
  return false;
}

void OrvelWarning(const ERR_DATA& data) {
  char text[kWriteSize];
  FormatReport(data, text);
  LogOut("%s", text);
}

HINSTANCE VuxGetInstanceHandle() { return nullptr; }

LOGWRITEF OvGetLogWritef() { return &LogOut; }

int OvOnFirstDllLoad() {
  SetLogWritef(&LogOut);
  OvSetLogOnEntry(1);
  OvSetLogStructs(1);
  OvSetLogExit(1);
  OvSetLogEvents(1);
  return 1;
}
}
