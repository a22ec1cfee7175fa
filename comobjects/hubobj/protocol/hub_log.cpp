/*
 * Picks the log a line goes to and builds the line. The trace macros ask LogFor for a log that
 * wants the level and call TraceLine or TraceSocketError only if there is one; both format the
 * text, add the source location and a newline, and write it. The module's log is one atomic
 * pointer that is not owned here.
 */
#include "hub_log.h"

#include "platform/text.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hub {
namespace {

std::atomic<HubLog*> g_module_log{nullptr};

const char* base_name(const char* file) {
  if (!file || !*file) return " ";
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

void emit(HubLog* log, int level, const std::string& text) {
  if (log) log->Write(level, text);
}

std::string located(const char* prefix, const std::string& text, const char* file, int line) {
  char where[300];
  std::snprintf(where, sizeof where, "(%s: %d)", base_name(file), line);
  return prefix + text + " " + where + "\n";
}

}  // namespace

void SetModuleLog(HubLog* log) { g_module_log = log; }
HubLog* ModuleLog() { return g_module_log; }

HubLog* LogFor(HubLog* log, int minLevel) {
  // Only a null owner falls back to the module's log; an owner that refuses the level drops the
  // line.
  if (!log) log = ModuleLog();
  return log && log->Wants(minLevel) ? log : nullptr;
}

void TraceLine(HubLog* log, int level, const char* prefix, const char* file, int line, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  emit(log, level, located(prefix, text, file, line));
}

void TraceSocketError(HubLog* log, int level, int err, const char* file, int line, const char* fmt,
                      ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = "Socket:" + plat::PrintfV(fmt, ap);
  va_end(ap);
  if (err != 0) text += " errno=" + std::to_string(err) + " (" + std::strerror(err) + ")";
  emit(log, level, located("@E ", text, file, line));
}

}  // namespace hub
