// The per-task interval timer: whole seconds from the engine tick, or
// microseconds from the monotonic clock in fine mode.
#include <chrono>
#include <vector>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"

namespace {

// Keeps one interval timer per task, in a table indexed by task number that grows on first use.
// tmr_start sets the mode and the starting instant, and tmr_secs gives the time since then,
// starting the timer itself if need be. A start value is only meaningful against a clock reading
// in the same mode, so both always go through now(). The start step also registers the task, shell
// and date builtins.
struct IntervalTimer {
  std::int64_t start = 0;
  bool fine = false;
  bool started = false;
};
std::vector<IntervalTimer> g_timers;

IntervalTimer& timer_of(int task) {
  // Growing may move the table, so a reference from an earlier call must not be kept over this
  // one.
  if (static_cast<std::size_t>(task) >= g_timers.size()) g_timers.resize(std::size_t(task) + 1);
  return g_timers[static_cast<std::size_t>(task)];
}

std::int64_t now(bool fine) {
  // Whole seconds are cut before they are subtracted, so ticks 19 and 21 become 1 and 2 and count
  // as a full second.
  if (!fine) return tenth_clock() / 10;
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void start(IntervalTimer& t) {
  t.start = now(t.fine);
  t.started = true;
}

void bi_tmr_start() {
  IntervalTimer& t = timer_of(cur_task_nr());
  // Without an argument the mode of the last start is kept; any value but 1 selects whole seconds.
  if (bi_has(0)) t.fine = bi_int(0, 0) == 1;
  start(t);
}

void bi_tmr_secs() {
  IntervalTimer& t = timer_of(cur_task_nr());
  if (!t.started) start(t);
  std::int64_t d = now(t.fine) - t.start;
  // Results must fit 32 bits. In fine mode the limit of 2147483648 microseconds is reached after
  // about 35 minutes, and from then on the result is -1.
  bi_ret_int(d >= (std::int64_t(1) << 31) ? -1 : static_cast<long>(d));
}

}  // namespace

void timer_release_task(int taskNr) {
  if (taskNr >= 0 && static_cast<std::size_t>(taskNr) < g_timers.size())
    g_timers[static_cast<std::size_t>(taskNr)] = IntervalTimer{};
}

long timer_elapsed_secs(int taskNr) {
  if (taskNr < 0 || static_cast<std::size_t>(taskNr) >= g_timers.size()) return -1;
  const IntervalTimer& t = g_timers[static_cast<std::size_t>(taskNr)];
  // Unlike tmr_secs, this neither starts a timer nor grows the table; -1 means none is running.
  if (!t.started) return -1;
  std::int64_t d = now(t.fine) - t.start;
  return static_cast<long>(t.fine ? d / 1000000 : d);
}

void register_timer_builtins() {
  bi_register(Builtin::tmr_start, bi_tmr_start);
  bi_register(Builtin::tmr_secs, bi_tmr_secs);
}

bool TimerOnPymStart() {
  g_timers.clear();
  register_task_builtins();
  register_shell_builtins();
  register_date_builtins();
  register_timer_builtins();
  return true;
}
