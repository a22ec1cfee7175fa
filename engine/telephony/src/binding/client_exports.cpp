// The callbacks the device layer binds in its client module (this library).
#include <cstdarg>
#include <cstdio>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/trace.h"
#include "settings/settings.h"
#include "velim/client_exports.h"
#include "velim/layer.h"
#include "platform/text.h"

namespace {

// The whole line to the log (and, with [Trace] OutputToPymBox, the
// console, which trace_printf decides).
int log_vwritef(const char* fmt, va_list ap) {
  std::string line = plat::PrintfV(fmt, ap);
  trace_printf("%s", line.c_str());
  return static_cast<int>(line.size());
}

int log_writef(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = log_vwritef(fmt, ap);
  va_end(ap);
  return n;
}

// Failed vendor calls are traced while the current task reports its errors.
int errors_wanted() { return task_errors_on() ? 1 : 0; }

std::string report_text(const ERR_DATA& data) {
  return plat::Printf("%s (%d %s:%d)", data.pszText ? data.pszText : "", data.iErrorNumber,
                      data.pszFile ? data.pszFile : "", data.iLine);
}

bool inside_task_builtin() { return in_builtin() && g_cur_task_nr >= 0; }

}  // namespace

extern "C" {

bool OrvelErr(const ERR_DATA& data) {
  std::string text = report_text(data);
  if (inside_task_builtin()) bi_error("%s", text.c_str());
  else log_error("%s", text.c_str());
  return false;
}

void OrvelWarning(const ERR_DATA& data) {
  std::string text = report_text(data);
  if (inside_task_builtin()) bi_warning("%s", text.c_str());
  else log_warning("%s", text.c_str());
}

// The device layer's hidden windows need no module handle here.
HINSTANCE VuxGetInstanceHandle() { return nullptr; }

LOGWRITEF OvGetLogWritef() { return &log_writef; }

int OvOnFirstDllLoad() {
  OvSetLogErrors(&errors_wanted);
  if (setting_bool(setting_row::Trace_Drivers)) {
    OvSetLogExit(1);
    OvSetLogEvents(1);
    OvSetLogOnEntry(setting_bool(setting_row::Trace_InOut) ? 1 : 0);
  } else {
    OvSetLogExit(0);
    OvSetLogEvents(0);
  }
  return 1;
}
}
