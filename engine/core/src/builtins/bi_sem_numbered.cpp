// Numbered semaphores: an owner and a first-come queue of waiting tasks each.
#include <algorithm>
#include <list>
#include <vector>

#include "bi_args.h"
#include "engine/grown_table.h"
#include "engine/runtime.h"
#include "settings/settings.h"

namespace {

// A list, not a deque: an empty list allocates nothing, and most of the
// [Sem] Count semaphores are never waited for. A semaphore is made when
// first used: one never made is free.
struct Semaphore {
  int owner = -1;
  std::list<int> waiting;
};
GrownTable<Semaphore> g_numbered_sems;
std::vector<int> g_waits_for;   // per task: the semaphore it waits for, -1 none

int& waits_for(int task) {
  if (static_cast<std::size_t>(task) >= g_waits_for.size()) g_waits_for.resize(std::size_t(task) + 1, -1);
  return g_waits_for[static_cast<std::size_t>(task)];
}

// The semaphore of argument 0, or null after the error line.
Semaphore* sem_arg(int* nr) {
  *nr = bi_int(0, -1);
  if (*nr < 0 || static_cast<std::size_t>(*nr) >= g_numbered_sems.size()) {
    bi_error("246 Invalid semaphore nr");
  } else if (bi_table_room(g_numbered_sems)) {
    return &g_numbered_sems[static_cast<std::size_t>(*nr)];
  }
  bi_ret_int(-1);
  return nullptr;
}

// The first waiter becomes the owner and goes on; else the semaphore is free.
void hand_over(Semaphore& s) {
  s.owner = -1;
  while (!s.waiting.empty() && s.owner < 0) {
    int next = s.waiting.front();
    s.waiting.pop_front();
    waits_for(next) = -1;
    TaskContext* t = task_by_number(next);
    if (!t || t->state != TaskState::Wait) continue;
    s.owner = next;
    ResumeTask(t, u"");
  }
}

void bi_sem_set() {
  int nr = 0;
  Semaphore* s = sem_arg(&nr);
  if (!s) return;
  int me = cur_task_nr();
  if (s->owner < 0) {
    s->owner = me;
    return;
  }
  if (s->owner == me) {
    bi_error("395 Already set");
    return bi_ret_int(-1);
  }
  int other = s->owner;
  int blocked = waits_for(other);
  if (blocked >= 0 && g_numbered_sems[static_cast<std::size_t>(blocked)].owner == me) {
    bi_error("411 Deadlock with task %d owns sem nr %d", other, blocked);
    return bi_ret_int(-1);
  }
  s->waiting.push_back(me);
  waits_for(me) = nr;
  list_unlink(g_cur_task);
  g_cur_task->state = TaskState::Wait;
}

void bi_sem_test() {
  int nr = 0;
  Semaphore* s = sem_arg(&nr);
  if (!s) return;
  if (s->owner >= 0) return bi_ret_int(0);
  s->owner = cur_task_nr();
  bi_ret_int(1);
}

void bi_sem_clear() {
  int nr = 0;
  Semaphore* s = sem_arg(&nr);
  if (!s) return;
  if (s->owner != cur_task_nr()) {
    bi_error("407 Semaphore not set by this task");
    return bi_ret_int(-1);
  }
  hand_over(*s);
}

void sem_release_owned(int taskNr) {
  for (Semaphore& s : g_numbered_sems)
    if (s.owner == taskNr) hand_over(s);
}

}  // namespace

void sem_release_task(int taskNr) {
  int& w = waits_for(taskNr);
  if (w >= 0) {
    g_numbered_sems[static_cast<std::size_t>(w)].waiting.remove(taskNr);
    w = -1;
  }
  sem_release_owned(taskNr);
}

bool BiSemOnPymStart() {
  g_numbered_sems.open(static_cast<std::size_t>(std::max(setting_int(setting_row::Sem_Count), 0)));
  g_waits_for.clear();
  bi_register(Builtin::sem_set, bi_sem_set);
  bi_register(Builtin::sem_test, bi_sem_test);
  bi_register(Builtin::sem_clear, bi_sem_clear);
  bi_register(Builtin::sem_clrall, [] { sem_release_owned(cur_task_nr()); });
  return true;
}

void BiSemOnPymStop() {
  g_numbered_sems.close();
  g_waits_for = {};
}
