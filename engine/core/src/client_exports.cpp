// The callbacks the device layer binds in its client module (this library).
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

#include "engine/log.h"
#include "engine/start.h"
#include "velim/client_exports.h"

namespace {

// Passes the device layer's errors, warnings and formatted text on to the engine log; formatted
// text is cut there at 1023 characters.
int log_writef(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  log_printf("%s", buf);
  return n;
}

}  // namespace

extern "C" {

bool OrvelErr(const ERR_DATA& data) {
  log_error("%d %s", data.iErrorNumber, data.pszText ? data.pszText : "");
  return false;
}

void OrvelWarning(const ERR_DATA& data) {
  log_warning("%d %s", data.iErrorNumber, data.pszText ? data.pszText : "");
}

HINSTANCE VuxGetInstanceHandle() {
  Dl_info info{};
  // dladdr finds the library that holds this very function, so that library's load base serves as
  // the instance handle.
  if (dladdr(reinterpret_cast<void*>(&VuxGetInstanceHandle), &info)) return info.dli_fbase;
  return nullptr;
}

LOGWRITEF OvGetLogWritef() { return &log_writef; }

int OvOnFirstDllLoad() { return 1; }
}
