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
#include "settings/settings.h"

namespace {

std::uint32_t g_loop_tick = 0;
bool g_leave = false;
constexpr std::uint32_t kInstructionsPerClockRead = 1024;

// A short plug-in call (a database select) hands back within this; sleeping
// and being woken would cost tens of microseconds more on either side.
constexpr std::chrono::microseconds kHandbackSpin{200};
std::chrono::steady_clock::time_point g_handback_until{};

void spin_for_handback() {
  const auto left = g_handback_until - std::chrono::steady_clock::now();
  if (left <= left.zero()) return;
  g_handback_until = {};
  plat::SpinFor(left, [] { return plat::QueueHasInput(); });
}

// Board events are taken at once when nothing runs.
void idle_wait() {
  device_poll_events();
  spin_for_handback();
  // Nothing runs: what the tasks logged reaches QEL.log, so the file is
  // current while they wait for a call or stand at a breakpoint.
  log_flush_idle();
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

}  // namespace

std::uint32_t loop_tick() { return g_loop_tick; }

void engine_leave_loop() { g_leave = true; }

void expect_handback() { g_handback_until = std::chrono::steady_clock::now() + kHandbackSpin; }

std::uint32_t schedule_pass() {
  std::uint32_t ran = 0;
  TaskContext* cur = g_run_list.head;
  while (cur) {
    if (cur->state != TaskState::Exec || cur->list != &g_run_list) cur = g_run_list.head;
    if (!cur) break;
    TaskContext* next = cur->next;
    g_cur_task = cur;
    g_cur_task_nr = cur->number;
    run_instruction(cur);
    ++ran;
    cur = next;
  }
  return ran;
}

namespace {

// A task whose turn ended at a step others can see, with the steps its
// round still owes it.
struct TurnOwed {
  TaskContext* task;
  std::uint32_t left;
};
std::vector<TurnOwed> g_owed, g_owed_next;
std::uint32_t g_sweep = 0;

bool runnable(const TaskContext* t) { return t->state == TaskState::Exec && t->list == &g_run_list; }

// A turn of at most 'left' steps; run_lone_task ends it after a step that
// another task could see or that took the task off the run list. A task with
// steps left waits for the round's next sweep.
std::uint32_t take_turn(TaskContext* t, std::uint32_t left) {
  g_cur_task = t;
  g_cur_task_nr = t->number;
  std::uint32_t k = run_lone_task(t, left);
  if (k < left && runnable(t)) g_owed_next.push_back({t, left - k});
  return k;
}

// The first sweep walks the run list as a pass does (a task that leaves it
// during another's turn sends the sweep back to its head, where the tasks
// that had their turn are passed over); the later ones only the tasks owed steps.
std::uint32_t first_sweep(std::uint32_t passes) {
  const std::uint32_t sweep = ++g_sweep;
  std::uint32_t ran = 0;
  TaskContext* cur = g_run_list.head;
  while (cur) {
    if (!runnable(cur)) cur = g_run_list.head;
    while (cur && cur->sweep == sweep) cur = cur->next;
    if (!cur) break;
    TaskContext* next = cur->next;
    cur->sweep = sweep;
    ran += take_turn(cur, passes);
    cur = next;
  }
  return ran;
}

// 'passes' passes as one round: each runnable task runs up to 'passes'
// steps, in turns that end after each step another task could see, so that
// such steps of different tasks follow one another in run-list order, one
// a task a sweep, as in single passes; steps no other task can see run on
// in the task's turn, which keeps its state in the processor's caches.
std::uint32_t schedule_round(std::uint32_t passes) {
  g_owed_next.clear();
  std::uint32_t ran = first_sweep(passes);
  while (!g_owed_next.empty()) {
    g_owed.swap(g_owed_next);
    g_owed_next.clear();
    for (const TurnOwed& o : g_owed)
      if (runnable(o.task)) ran += take_turn(o.task, o.left);
  }
  return ran;
}

}  // namespace

std::uint32_t schedule_passes(std::uint32_t passes, std::uint32_t loneStretch) {
  TaskContext* lone = g_run_list.head;
  if (!lone || !passes) return 0;
  if (lone->next || lone->state != TaskState::Exec) return schedule_round(passes);
  g_cur_task = lone;
  g_cur_task_nr = lone->number;
  return run_lone_task(lone, passes > loneStretch ? passes : loneStretch);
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
