// Named semaphores created at run time; a task holds at most one.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bi_args.h"
#include "engine/runtime.h"

namespace {

constexpr std::size_t kMaxName = 1024;
constexpr std::size_t kRecordStep = 512;

// Free while holder is -1. Waiting tasks are served in order of arrival.
struct NamedSemaphore {
  std::u16string name;
  int holder = -1;
  std::deque<int> waiters;
};

// Points at a semaphore owned by g_named_sems. The flag tells a holder from a waiter, which
// decides how semx_release_task() cleans up.
struct TaskRecord {
  NamedSemaphore* sem = nullptr;   // held or waited for
  bool holds = false;
};

// Held by pointer, so the addresses in the task records stay valid when the vector grows.
std::vector<std::unique_ptr<NamedSemaphore>> g_named_sems;
std::vector<TaskRecord> g_records;

NamedSemaphore* find(std::u16string_view name) {
  for (auto& s : g_named_sems)
    if (s->name == name) return s.get();
  return nullptr;
}

// Grows in steps, so few calls resize: a first use by task 3 makes 515 records. A resize
// invalidates references returned earlier.
TaskRecord& record(int task) {
  if (static_cast<std::size_t>(task) >= g_records.size())
    g_records.resize(std::max(g_records.size() + kRecordStep, std::size_t(task) + kRecordStep));
  return g_records[static_cast<std::size_t>(task)];
}

void fail(long code, const char* msg) {
  bi_error("%s", msg);
  bi_ret_int(code);
}

void bi_sem_createx() {
  std::u16string name = bi_arg(0);
  // An existing name gives -7 without an error line, so a script can try to create a semaphore
  // that may already be there.
  if (find(name)) return bi_ret_int(-7);
  if (name.find(u' ') != std::u16string::npos) return fail(-3, "999 Name may not contain spaces");
  if (name.empty()) return fail(-3, "999 A semaphore may not have an empty string for a name");
  if (name.size() > kMaxName) {
    bi_error("999 Name is longer than maximum semaphore name length (%d)", static_cast<int>(kMaxName));
    return bi_ret_int(-3);
  }
  auto s = std::make_unique<NamedSemaphore>();
  s->name = std::move(name);
  g_named_sems.push_back(std::move(s));
  bi_ret_int(0);
}

// The semaphore named by argument 0 if the caller may take it; else null with
// the error result set.
NamedSemaphore* takeable() {
  NamedSemaphore* s = find(bi_arg(0));
  if (!s) return fail(-4, "999 Not found"), nullptr;
  TaskRecord& r = record(cur_task_nr());
  if (s->holder == cur_task_nr()) return fail(-5, "999 This task has already set this semaphore"), nullptr;
  // A task that holds one semaphore can neither take nor wait for another, so tasks cannot block
  // each other in a circle through these semaphores.
  if (r.sem && r.holds) return fail(-6, "999 This task currently has a different semaphore set"), nullptr;
  return s;
}

void take(NamedSemaphore* s) {
  s->holder = cur_task_nr();
  record(s->holder) = {s, true};
  bi_ret_int(0);
}

void bi_sem_setx() {
  NamedSemaphore* s = takeable();
  if (!s) return;
  if (s->holder < 0) return take(s);
  s->waiters.push_back(cur_task_nr());
  // Recorded as waiting, so the task can be taken out of the queue if it ends first.
  record(cur_task_nr()) = {s, false};
  // No result is set here; release() supplies "0" when it passes the semaphore on.
  list_unlink(g_cur_task);
  g_cur_task->state = TaskState::Wait;
}

void bi_sem_testx() {
  NamedSemaphore* s = takeable();
  if (!s) return;
  if (s->holder < 0) return take(s);
  // Another task holds it, and this call reports that instead of waiting.
  bi_ret_int(1);
}

void release(NamedSemaphore* s) {
  // Needs a current holder, since its number is the index of the record to reset.
  record(s->holder) = {};
  s->holder = -1;
  while (!s->waiters.empty() && s->holder < 0) {
    int next = s->waiters.front();
    s->waiters.pop_front();
    TaskContext* t = task_by_number(next);
    // A waiter that is gone or no longer waiting is passed over for the next one.
    if (!t || t->state != TaskState::Wait) continue;
    // Ownership is recorded before the task resumes, so it finds itself the holder.
    s->holder = next;
    record(next) = {s, true};
    ResumeTask(t, u"0");
  }
}

void bi_sem_clearx() {
  NamedSemaphore* s = find(bi_arg(0));
  if (!s) return fail(-4, "999 Not found");
  if (s->holder != cur_task_nr()) return fail(-9, "999 This task has not set this semaphore");
  release(s);
  bi_ret_int(0);
}

void bi_sem_clrallx() {
  TaskRecord& r = record(cur_task_nr());
  // A task holds at most one, so a single release covers all. Holding none is no error.
  if (r.sem && r.holds) release(r.sem);
  bi_ret_int(0);
}

}  // namespace

void semx_release_task(int taskNr) {
  // A task beyond the end of the records has never used a named semaphore.
  if (taskNr < 0 || static_cast<std::size_t>(taskNr) >= g_records.size()) return;
  TaskRecord& r = g_records[static_cast<std::size_t>(taskNr)];
  if (!r.sem) return;
  if (r.holds) return release(r.sem);
  auto& q = r.sem->waiters;
  // A task that was only waiting leaves the queue, and the holder is not affected.
  q.erase(std::remove(q.begin(), q.end(), taskNr), q.end());
  r = {};
}

bool BiSemxOnPymStart() {
  g_named_sems.clear();
  // The records point into the semaphores just destroyed, so both must be cleared together.
  g_records.clear();
  bi_register(Builtin::sem_createx, bi_sem_createx);
  bi_register(Builtin::sem_setx, bi_sem_setx);
  bi_register(Builtin::sem_testx, bi_sem_testx);
  bi_register(Builtin::sem_clearx, bi_sem_clearx);
  bi_register(Builtin::sem_clrallx, bi_sem_clrallx);
  return true;
}

void BiSemxOnPymStop() {
  g_named_sems.clear();
  g_records.clear();
}
