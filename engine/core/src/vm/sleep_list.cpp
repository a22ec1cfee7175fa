// The tenth-second clock, the sleep list and its one wake timer.
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

UINT_PTR g_wake_timer = 0;
bool g_clock_timer_set = false;

void wake_proc(HWND, UINT, UINT_PTR id, DWORD) {
  std::int64_t now = tenth_clock();
  if (id != g_wake_timer) KillTimer(0, id);
  if (g_wake_timer) KillTimer(0, g_wake_timer);
  g_wake_timer = 0;
  if (!g_sleep_list.head) return;
  wake_due(now);
  if (g_sleep_list.head)
    SetTimeWakeupr(static_cast<std::uint32_t>(g_sleep_list.head->wakeTime - now));
}

void daily(HWND, UINT, UINT_PTR, DWORD) { tenth_clock(); }

}  // namespace

std::int64_t tenth_clock() {
  if (!g_clock_timer_set) {
    g_clock_timer_set = true;
    if (!SetTimer(0, 0, 86400000u, daily)) log_warning("SetTickCount64Timer() returned 0");
  }
  // The 64-bit monotonic tick never wraps, so no base is needed.
  return static_cast<std::int64_t>(GetTickCount64() / 100);
}

bool InsertTaskIntoSleepingTaskList(TaskContext* t, std::int64_t wake) {
  if (t->state != TaskState::Exec)
    log_warning("InsertTaskIntoSleepingTaskList, Task %d state %d", t->number, static_cast<int>(t->state));
  list_unlink(t);
  t->state = TaskState::Sleep;
  t->wakeTime = wake;
  TaskContext* pos = g_sleep_list.head;
  while (pos && pos->wakeTime <= wake) pos = pos->next;
  list_insert_before(g_sleep_list, pos, t);
  return g_sleep_list.head == t;
}

void task_sleep(TaskContext* t, std::uint32_t tenths, WakeCallback cb) {
  std::int64_t wake = tenth_clock() + tenths;
  t->wakeCallback = cb;
  if (InsertTaskIntoSleepingTaskList(t, wake)) SetTimeWakeupr(tenths);
}

void wake_due(std::int64_t now) {
  while (g_sleep_list.head && g_sleep_list.head->wakeTime <= now) {
    TaskContext* t = g_sleep_list.head;
    list_unlink(t);
    if (WakeCallback cb = t->wakeCallback) {
      t->wakeCallback = nullptr;
      cb(t);
    } else {
      ResumeTask(t, u"");
    }
  }
}

void SetTimeWakeupr(std::uint32_t tenths) {
  if (g_wake_timer && !KillTimer(0, g_wake_timer))
    log_warning("SetTimeWakeupr: KillTimer(NULL,0x%x)=FALSE, GLE=0x%lx",
                static_cast<unsigned>(g_wake_timer), static_cast<unsigned long>(GetLastError()));
  g_wake_timer = SetTimer(0, 0, tenths ? tenths * 100u : 1u, wake_proc);
  if (!g_wake_timer)
    log_error("SetTimeWakeupr: SetTimer=NULL GLE=0x%lx", static_cast<unsigned long>(GetLastError()));
}

void TimerOnPymStop() {
  if (g_wake_timer) KillTimer(0, g_wake_timer);
  g_wake_timer = 0;
}
