// Hunt groups: named ranges of items that tasks take and give back, waiting
// in the group's queue when none is free.
#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "bi_args.h"
#include "engine/grown_table.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/text.h"

namespace {

constexpr std::size_t kGroups = 256;

// Item numbers run from low to high inclusive, and the item at index i of owner is low + i. Tasks
// wait in queue in order of arrival, and hand_over() serves them from the front.
struct HuntGroup {
  std::u16string name;   // empty: entry unused
  long low = 0, high = 0;
  std::vector<int> owner;   // per item, -1 free
  // Starting at -1 makes the first round-robin hunt begin at index 0.
  int last = -1;            // index of the item handed out last
  std::list<int> queue;   // a list: an empty one allocates nothing
};

// An entry is made when a group is first defined in it.
GrownTable<HuntGroup> g_groups;
// Mirrors the groups' queues and must change together with them. It holds one group per task, so a
// task can wait in only one queue at a time.
std::vector<int> g_waiting_in;   // per task: the group whose queue it is in, -1 none

// Grows the vector on demand, so a reference from an earlier call may no longer be valid after a
// call for a higher task number.
int& waiting_in(int task) {
  if (static_cast<std::size_t>(task) >= g_waiting_in.size()) g_waiting_in.resize(std::size_t(task) + 1, -1);
  return g_waiting_in[static_cast<std::size_t>(task)];
}

int find(std::u16string_view name) {
  // Unused entries have an empty name, so a search for one would otherwise match them.
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < g_groups.made(); ++i)
    if (g_groups[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string name_arg() { return utf8(bi_arg(0)); }

// Does nothing for a task that is not waiting, so it can be called for any task that ends.
void leave_queue(int task) {
  int& g = waiting_in(task);
  if (g < 0) return;
  auto& q = g_groups[static_cast<std::size_t>(g)].queue;
  auto at = std::find(q.begin(), q.end(), task);
  if (at == q.end()) bi_error("999 Bug! Unable to remove task from list");
  else q.erase(at);
  g = -1;
}

// Item idx of group g is free: the first waiter gets it.
void hand_over(int g, std::size_t idx) {
  HuntGroup& grp = g_groups[static_cast<std::size_t>(g)];
  // Whoever held the item loses it here without a check; checking ownership is the caller's part.
  grp.owner[idx] = -1;
  while (!grp.queue.empty()) {
    int next = grp.queue.front();
    grp.queue.pop_front();
    waiting_in(next) = -1;
    TaskContext* t = task_by_number(next);
    // A waiter that is gone or no longer waiting is dropped, and the next one is tried. Wait is a
    // wait without limit, Sleep one with a timeout.
    if (!t || (t->state != TaskState::Wait && t->state != TaskState::Sleep)) continue;
    grp.owner[idx] = next;
    grp.last = static_cast<int>(idx);
    // The task leaves its list and loses its callback before it resumes, so wait_timed_out() does
    // not also run for a wait that has been served.
    list_unlink(t);
    t->wakeCallback = nullptr;
    char16_t text[16];
    // The waiter's pending grp_assign returns the item number, not the index: with low 100, index
    // 3 gives "103".
    int_to_text(static_cast<std::int32_t>(grp.low + static_cast<long>(idx)), text);
    ResumeTask(t, text);
    return;
  }
}

void bi_grp_define() {
  std::u16string name = bi_arg(0);
  long low = bi_int(1, 0), high = bi_int(2, 0);
  const char* why = nullptr;
  if (name.empty()) why = "999 Invalid name";
  else if (low > high) why = "999 low is > high.";
  else if (low < 0) why = "999 item < 0";
  else if (find(name) >= 0) why = "999 Group already defined.";
  std::size_t free = g_groups.first_free([](const HuntGroup& g) { return g.name.empty(); });
  // first_free() gives size() when no entry is free. An earlier reason is kept, so a bad argument
  // is reported ahead of a full table.
  if (!why && free == g_groups.size()) why = "999 Max Groups reached.";
  if (why) {
    bi_error("%s", why);
    return bi_ret_int(-1);
  }
  if (!bi_table_room(g_groups)) return bi_ret_int(-1);
  // Both limits belong to the range, hence the + 1: 5 to 9 makes five items, all free.
  g_groups[free] = HuntGroup{name, low, high, std::vector<int>(std::size_t(high - low + 1), -1), -1, {}};
  bi_ret_int(0);
}

// Returns an index into owner or -1 when none is free, and changes nothing. Type 0 takes the
// lowest free item, 1 the highest, and 2 the next one after the item handed out last.
int hunt(const HuntGroup& g, long type) {
  int n = static_cast<int>(g.owner.size());
  switch (type) {
    case 0:
      for (int i = 0; i < n; ++i)
        if (g.owner[static_cast<std::size_t>(i)] < 0) return i;
      return -1;
    case 1:
      for (int i = n - 1; i >= 0; --i)
        if (g.owner[static_cast<std::size_t>(i)] < 0) return i;
      return -1;
    case 2:
      for (int k = 1; k <= n; ++k) {
        // With four items and last = 2 the order is 3, 0, 1, 2, so the last item is tried again
        // only at the end.
        int i = (g.last + k + n) % n;
        if (g.owner[static_cast<std::size_t>(i)] < 0) return i;
      }
      return -1;
    default:
      bi_error("999 Invalid hunt type");
      return -1;
  }
}

void wait_timed_out(TaskContext* t) {
  // The task must leave the queue before it runs again, or a later free item could still be
  // assigned to it.
  leave_queue(t->number);
  ResumeTask(t, u"-1");
}

void bi_grp_assign() {
  if (g_call.argc == 0) {
    bi_error("999 Missing group name");
    return bi_ret_int(-2);
  }
  // -1 waits without a limit, 0 does not wait, and other values are a timeout of at most an hour.
  long secs = bi_int(1, 0);
  if (secs < -1 || secs > 3600) {
    bi_error("999 Secs too big");
    return bi_ret_int(-1);
  }
  int g = find(bi_arg(0));
  if (g < 0) {
    bi_error("999 Group '%s' not found", name_arg().c_str());
    return bi_ret_int(-2);
  }
  HuntGroup& grp = g_groups[static_cast<std::size_t>(g)];
  int me = cur_task_nr();
  if (std::find(grp.queue.begin(), grp.queue.end(), me) != grp.queue.end()) {
    bi_error("999 Task %d is already in Waiting List", me);
    return bi_ret_int(-2);
  }
  int i = hunt(grp, bi_int(2, 0));
  if (i >= 0) {
    // A free item is taken at once, and the result is its number.
    grp.owner[static_cast<std::size_t>(i)] = me;
    grp.last = i;
    return bi_ret_int(grp.low + i);
  }
  if (secs == 0) return bi_ret_int(-1);
  // The test above covered this group's queue; this one catches a task that is still queued in
  // another group.
  if (waiting_in(me) >= 0) {
    bi_error(" 999 Current task already waiting");
    bi_error("999 Unable to Add currTask to queue");
    return bi_ret_int(-1);
  }
  grp.queue.push_back(me);
  waiting_in(me) = g;
  // The sleep is counted in tenths of a second, so 5 seconds are passed as 50.
  if (secs > 0) return task_sleep(g_cur_task, static_cast<std::uint32_t>(secs * 10), wait_timed_out);
  // Without a timeout the task is on no timer, and getting an item from hand_over() is what
  // resumes it in this code.
  list_unlink(g_cur_task);
  g_cur_task->state = TaskState::Wait;
}

void bi_grp_free() {
  int g = find(bi_arg(0));
  if (g < 0) {
    bi_error("999 Group '%s' not found", name_arg().c_str());
    return bi_ret_int(-3);
  }
  HuntGroup& grp = g_groups[static_cast<std::size_t>(g)];
  if (g_call.argc < 2) {
    // Without an item number the whole group is freed, whoever owns the items, and waiting tasks
    // get them in index order.
    for (std::size_t i = 0; i < grp.owner.size(); ++i) hand_over(g, i);
    return bi_ret_int(-1);
  }
  long item = bi_int(1, 0);
  if (item < grp.low || item > grp.high) {
    bi_error("999 Bad item %ld, valid range %ld to %ld", item, grp.low, grp.high);
    return bi_ret_int(-3);
  }
  std::size_t idx = static_cast<std::size_t>(item - grp.low);
  if (grp.owner[idx] != cur_task_nr()) {
    bi_error("999 This task does not own item");
    return bi_ret_int(-2);
  }
  hand_over(g, idx);
  // The item may already have a new owner: the result is that task's number, or -1 if nobody was
  // waiting.
  bi_ret_int(grp.owner[idx]);
}

void bi_grp_info() {
  int g = find(bi_arg(0));
  long type = bi_int(1, 0);
  // Type 0 asks whether the group exists, so it is answered before a missing group counts as an
  // error.
  if (type == 0) return bi_ret_int(g >= 0);
  if (type < 0 || type > 3) {
    bi_error("999 Bad type %ld", type);
    return bi_ret_int(-1);
  }
  if (g < 0) {
    bi_error("999 Unable to find group '%s'", name_arg().c_str());
    return bi_ret_int(-1);
  }
  const HuntGroup& grp = g_groups[static_cast<std::size_t>(g)];
  if (type == 1) return bi_ret_int(grp.low);
  if (type == 2) return bi_ret_int(grp.high);
  bi_ret_int(std::count(grp.owner.begin(), grp.owner.end(), -1));
}

void bi_grp_tasknr() {
  int g = find(bi_arg(0));
  if (g < 0) {
    bi_error("999 Unknown group name '%s'", name_arg().c_str());
    return bi_ret_int(-2);
  }
  const HuntGroup& grp = g_groups[static_cast<std::size_t>(g)];
  // A left-out item becomes -1, which fails the range test because no group has a low below 0.
  long item = bi_int(1, -1);
  if (item < grp.low || item > grp.high) {
    bi_error("999 Bad item %ld", item);
    return bi_ret_int(-2);
  }
  bi_ret_int(grp.owner[static_cast<std::size_t>(item - grp.low)]);
}

}  // namespace

void grp_release_task(int taskNr) {
  // Leaving the queue comes first; otherwise hand_over() could give one of the freed items back to
  // this same task.
  leave_queue(taskNr);
  for (std::size_t g = 0; g < g_groups.made(); ++g)
    for (std::size_t i = 0; i < g_groups[g].owner.size(); ++i)
      if (g_groups[g].owner[i] == taskNr) hand_over(static_cast<int>(g), i);
}

bool BiGrpOnPymStart() {
  g_groups.open(kGroups);
  g_waiting_in.clear();
  bi_register({
      {Builtin::grp_define, bi_grp_define},
      {Builtin::grp_assign, bi_grp_assign},
      {Builtin::grp_free, bi_grp_free},
      {Builtin::grp_info, bi_grp_info},
      {Builtin::grp_tasknr, bi_grp_tasknr},
      {Builtin::grp_freeall, [] { grp_release_task(cur_task_nr()); }},
  });
  return true;
}

void BiGrpOnPymStop() {
  g_groups.close();
  g_waiting_in = {};
}
