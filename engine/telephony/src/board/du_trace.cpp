#include "du_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "du_xlat.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/trace.h"

namespace {

// The call text, cut to the 1023 characters of the trace buffer.
std::string call_text(const char* fmt, va_list ap) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  return buf;
}

bool wanted(int result) { return trace_layer_on() || (result != 0 && task_errors_on()); }

// The log suffix names the (empty) error text after the result.
void api_trace(int result, const char* error, const char* joiner, const char* fmt, va_list ap) {
  std::string text = call_text(fmt, ap);
  if (result != 0) bi_error(error, result, "");
  if (!trace_layer_on()) return;
  if (result != 0)
    log_printf("@T %s = %d%s\n", text.c_str(), result, joiner);
  else
    log_printf("@T %s\n", text.c_str());
}

}  // namespace

void du_trace(int result, const char* fmt, ...) {
  if (!wanted(result)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string text = call_text(fmt, ap);
  va_end(ap);
  if (result & kRawCode)
    log_printf("@T %s = %d (Raw=0x%x) \n", text.c_str(), result, static_cast<unsigned>(result & ~kRawCode));
  else
    log_printf("@T %s = %d\n", text.c_str(), result);
}

void sc_api_trace(int result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  api_trace(result, "112 API error %d %s", " ", fmt, ap);
  va_end(ap);
}

void sc_rwb_trace(const Rwb&, int result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  api_trace(result, "112 Error %d %s", " = ", fmt, ap);
  va_end(ap);
}
