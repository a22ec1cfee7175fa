// What a task holds in the runtime modules is given back at its end, in a
// fixed order; the runtime modules' stop steps.
#include <vector>

#include "engine/runtime.h"
#include "engine/task.h"

namespace {

std::vector<TaskReleaseHook>& hooks() {
  static std::vector<TaskReleaseHook> h;
  return h;
}

}  // namespace

void runtime_add_release_hook(TaskReleaseHook hook) {
  for (TaskReleaseHook h : hooks())
    if (h == hook) return;
  hooks().push_back(hook);
}

void runtime_task_release(TaskContext* t) {
  int n = t->number;
  sem_release_task(n);
  msg_release_task(n);
  for (TaskReleaseHook h : hooks()) h(n);
  buf_release_task(n);
  grp_release_task(n);
  semx_release_task(n);
  msg_clear_name(n);
  timer_release_task(n);
}
