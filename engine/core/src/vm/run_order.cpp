// The run order: an array beside the run list (see run_order.h).
#include "run_order.h"

namespace {

std::vector<TaskContext*> g_order;
std::size_t g_holes = 0;
// Below this many holes, closing them costs more than stepping over them.
constexpr std::size_t kFewHoles = 64;

void close_holes() {
  std::size_t to = 0;
  for (TaskContext* t : g_order)
    if (t) {
      t->runPlace = static_cast<std::uint32_t>(to);
      g_order[to++] = t;
    }
  g_order.resize(to);
  g_holes = 0;
}

}  // namespace

void run_order_add(TaskContext* t) {
  t->runPlace = static_cast<std::uint32_t>(g_order.size());
  g_order.push_back(t);
}

void run_order_remove(TaskContext* t) {
  g_order[t->runPlace] = nullptr;
  ++g_holes;
  while (!g_order.empty() && !g_order.back()) {
    g_order.pop_back();
    --g_holes;
  }
  if (g_holes > kFewHoles && 2 * g_holes > g_order.size()) close_holes();
}

void run_order_clear() {
  g_order.clear();
  g_holes = 0;
}

const std::vector<TaskContext*>& run_order() { return g_order; }
