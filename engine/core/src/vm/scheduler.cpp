// The engine thread's loop: 16 passes of one instruction per runnable task,
// then the message pump at its interval.
#include "engine/scheduler.h"

#include <chrono>
#include <vector>

#include "engine/device_hooks.h"
#include "engine/interp.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/task.h"
#include "platform/process.h"
#include "platform/spin.h"
#include "platform/window.h"
#include "run_order.h"
#include "settings/settings.h"

namespace {

std::uint32_t g_loop_tick = 0;
bool g_leave = false;
constexpr std::uint32_t kInstructionsPerClockRead = 1024;

// A short plug-in call (a database select) hands back within this; sleeping
// and being woken would cost tens of microseconds more on either side.
constexpr std::chrono::microseconds kHandbackSpin{200};
std::chrono::steady_clock::time_point g_handback_until{};

// True when the hand-back came while looking out for it.
bool spin_for_handback() {
  const auto left = g_handback_until - std::chrono::steady_clock::now();
  if (left <= left.zero()) return false;
  g_handback_until = {};
  return plat::AwaitHandover(left, [] { return plat::QueueHasInput(); });
}

// Board events are taken at once when nothing runs.
void idle_wait() {
  device_poll_events();
  // Nothing runs: what the tasks logged reaches QEL.log, so the file is
  // current while they wait for a call or stand at a breakpoint.
  log_flush_idle();
  if (spin_for_handback()) {
    // Not idle after all: no timer, no wait.
    pump_messages();
    return;
  }
  HWND w = monitor_window();
  SetTimer(w, kIdleTimerId, 10, nullptr);
  WaitMessage();
  KillTimer(w, kIdleTimerId);
  pump_messages();
}

int reload(int row, int fallback) {
  int v = setting_int(row);
  return v > 0 ? v : fallback;
}

// A pass over this many tasks or more asks for what it will reach some
// steps ahead, which it reads from the run order rather than by walking the
// records' links: fewer tasks stay in the nearer caches anyway, while many
// in an order of their own (after waits and wakes) would make each step wait
// for memory.
constexpr std::size_t kFetchAheadFrom = 1024;
// How far ahead: the records' first two lines, and (their records by then at
// hand) what is known of the tasks' variables.
constexpr std::size_t kRecordsAhead = 16, kAreasAhead = 8;

// Inline: as a function of its own it has no effect the compiler sees, and
// its calls go.
[[gnu::always_inline]] inline void fetch_ahead(const std::vector<TaskContext*>& order, std::size_t place) {
  if (place >= kRecordsAhead)
    if (const TaskContext* t = order[place - kRecordsAhead]) {
      __builtin_prefetch(t);
      __builtin_prefetch(reinterpret_cast<const char*>(t) + 64);
    }
  if (place >= kAreasAhead)
    if (const TaskContext* t = order[place - kAreasAhead]) __builtin_prefetch(t->varNumbers.data());
}

template <bool kAhead>
std::uint32_t pass() {
  const std::vector<TaskContext*>& order = run_order();
  std::uint32_t ran = 0;
  TaskContext* cur = g_run_list.head;
  std::size_t place = order.size() - 1;  // cur's in the run order, while order[place] is cur
  while (cur) {
    if (cur->state != TaskState::Exec || cur->list != &g_run_list) cur = g_run_list.head;
    if (!cur) break;
    TaskContext* next = cur->next;
    if constexpr (kAhead) {
      if (place >= order.size() || order[place] != cur) place = cur->runPlace;
      fetch_ahead(order, place);
      --place;  // next's, unless a hole lies between
    }
    g_cur_task = cur;
    g_cur_task_nr = cur->number;
    run_instruction(cur);
    ++ran;
    cur = next;
  }
  return ran;
}

}  // namespace

std::uint32_t loop_tick() { return g_loop_tick; }

void engine_leave_loop() { g_leave = true; }

void expect_handback() { g_handback_until = std::chrono::steady_clock::now() + kHandbackSpin; }

// A pass gives each task on the run list one step, from the head (the newest
// task) on; the run list holds only the tasks that can run, so a blocked or
// sleeping task costs a pass nothing. A task woken, resumed or started during
// the pass goes to the head and has its first step in the next pass. Should
// the task due next have left the list or stopped running during a step, the
// pass goes on from the head again, where tasks that had their step in this
// pass get another.
std::uint32_t schedule_pass() { return run_order().size() >= kFetchAheadFrom ? pass<true>() : pass<false>(); }

std::uint32_t schedule_passes(std::uint32_t passes, std::uint32_t loneStretch) {
  std::uint32_t ran = 0;
  while (passes) {
    TaskContext* lone = g_run_list.head;
    if (!lone) break;
    if (lone->next || lone->state != TaskState::Exec) {
      ran += schedule_pass();
      --passes;
      continue;
    }
    g_cur_task = lone;
    g_cur_task_nr = lone->number;
    std::uint32_t k = run_lone_task(lone, passes > loneStretch ? passes : loneStretch);
    ran += k;
    passes -= k < passes ? k : passes;
    loneStretch -= k < loneStretch ? k : loneStretch;
  }
  return ran;
}

void pump_messages() {
  if (!plat::QueueHasInput()) return;
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

void engine_main_loop() {
  std::uint32_t previous = 0, sinceClock = 0;
  int msgCountdown = 0, pollCountdown = 0;
  const int msgInterval = reload(setting_row::Msg_IntervalMs, 100);
  const int pollInterval = device_poll_interval();
  for (;;) {
    // Between rounds only the clock is looked at: a lone task runs on to the next read.
    sinceClock += schedule_passes(16, kInstructionsPerClockRead - sinceClock);
    g_cur_task = nullptr;
    g_cur_task_nr = -1;
    if (!g_run_list.head) {
      idle_wait();
      if (g_leave) return;
      sinceClock = kInstructionsPerClockRead;
    }
    // A clock read costs as much as dozens of instructions: a few short rounds share one.
    if (sinceClock < kInstructionsPerClockRead) continue;
    sinceClock = 0;
    std::uint32_t t = GetTickCount();
    g_loop_tick = t;
    if (t == previous) continue;
    std::int32_t elapsed = static_cast<std::int32_t>(t - previous);
    if (elapsed < 0) elapsed = 10;
    if ((msgCountdown -= elapsed) < 0) {
      pump_messages();
      if (g_leave) return;
      msgCountdown = msgInterval;
    }
    if ((pollCountdown -= elapsed) < 0) {
      device_poll_events();
      pollCountdown = pollInterval;
    }
    previous = t;
  }
}
