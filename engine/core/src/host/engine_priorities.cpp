// The priorities the engine asks for at start.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/thread_stats.h"
#include "platform/error.h"
#include "settings/settings.h"

namespace {

// Nothing happens when the thread already runs at that nice value, so an
// unprivileged engine that keeps the defaults is refused only once.
bool set_nice(unsigned long tid, int nice) {
  errno = 0;
  int now = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  return (errno == 0 && now == nice) || set_thread_nice(tid, nice);
}

std::string with_error(const char* fmt) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long>(plat::SetLastErrorFromErrno()));
  return buf;
}

std::mutex g_pending_lock;
std::vector<std::string> g_pending;

}  // namespace

// Priorities are set before the log opens: their warnings wait for it.
void priority_warning(const std::string& text) {
  std::lock_guard g(g_pending_lock);
  if (log_is_open()) return log_warning("%s", text.c_str());
  g_pending.push_back(text);
}

void write_priority_warnings() {
  std::lock_guard g(g_pending_lock);
  for (const std::string& text : g_pending) log_warning("%s", text.c_str());
  g_pending.clear();
}

void apply_engine_priorities() {
  static bool classWarned = false, threadWarned = false;
  int cls = setting_int(setting_row::Prio_ProcessClass);
  if (!set_nice(static_cast<unsigned long>(getpid()), nice_of_class(cls)) && !classWarned) {
    classWarned = true;
    priority_warning(with_error("SetPriorityClass=FALSE, GLE=0x%lx"));
  }
  unsigned long engine = engine_system_thread_id();
  int prio = setting_int(setting_row::Prio_PrimaryThread);
  if (engine && !set_nice(engine, nice_of_thread_priority(prio)) && !threadWarned) {
    threadWarned = true;
    priority_warning(with_error("SetThreadPriority failed (PrimaryThread), GLE=0x%lx"));
  }
}
