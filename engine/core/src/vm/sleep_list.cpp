// The tenth-second clock, the sleep list and its one wake timer. The sleep
// list is a binary heap ordered by wake time, then by the order the tasks
// went to sleep, so a task goes to sleep and wakes in time that does not grow
// with the number of sleeping tasks.
#include <vector>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

UINT_PTR g_wake_timer = 0;
bool g_clock_timer_set = false;
std::vector<TaskContext*> g_sleepers;   // the heap; each task knows its place
std::uint64_t g_sleep_count = 0;        // tasks ever put to sleep: the order of equal wake times

bool earlier(const TaskContext* a, const TaskContext* b) {
  return a->wakeTime != b->wakeTime ? a->wakeTime < b->wakeTime : a->sleepOrder < b->sleepOrder;
}

void place(std::size_t i, TaskContext* t) {
  g_sleepers[i] = t;
  t->sleepPlace = static_cast<std::uint32_t>(i);
}

void sift_up(std::size_t i) {
  TaskContext* t = g_sleepers[i];
  while (i > 0) {
    std::size_t parent = (i - 1) / 2;
    if (!earlier(t, g_sleepers[parent])) break;
    place(i, g_sleepers[parent]);
    i = parent;
  }
  place(i, t);
}

void sift_down(std::size_t i) {
  TaskContext* t = g_sleepers[i];
  const std::size_t n = g_sleepers.size();
  for (;;) {
    std::size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && earlier(g_sleepers[child + 1], g_sleepers[child])) ++child;
    if (!earlier(g_sleepers[child], t)) break;
    place(i, g_sleepers[child]);
    i = child;
  }
  place(i, t);
}

TaskContext* first_sleeper() { return g_sleepers.empty() ? nullptr : g_sleepers.front(); }

void wake_proc(HWND, UINT, UINT_PTR id, DWORD) {
  std::int64_t now = tenth_clock();
  if (id != g_wake_timer) KillTimer(0, id);
  if (g_wake_timer) KillTimer(0, g_wake_timer);
  g_wake_timer = 0;
  if (!first_sleeper()) return;
  wake_due(now);
  if (TaskContext* first = first_sleeper()) SetTimeWakeupr(static_cast<std::uint32_t>(first->wakeTime - now));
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
  t->sleepOrder = g_sleep_count++;
  t->list = &g_sleep_list;
  g_sleepers.push_back(t);
  sift_up(g_sleepers.size() - 1);
  return first_sleeper() == t;
}

void sleep_list_remove(TaskContext* t) {
  std::size_t i = t->sleepPlace;
  TaskContext* last = g_sleepers.back();
  g_sleepers.pop_back();
  if (last != t) {
    place(i, last);
    sift_up(i);
    sift_down(last->sleepPlace);
  }
  t->list = nullptr;
}

void sleep_list_clear() {
  for (TaskContext* t : g_sleepers) t->list = nullptr;
  g_sleepers.clear();
}

void task_sleep(TaskContext* t, std::uint32_t tenths, WakeCallback cb) {
  std::int64_t wake = tenth_clock() + tenths;
  t->wakeCallback = cb;
  if (InsertTaskIntoSleepingTaskList(t, wake)) SetTimeWakeupr(tenths);
}

void wake_due(std::int64_t now) {
  while (TaskContext* t = first_sleeper()) {
    if (t->wakeTime > now) break;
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
