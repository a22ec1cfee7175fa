/*
 * Keeps console positions and attributes in parallel arrays that vid_tasks_allocate fills and
 * vid_tasks_free drops. Callers work through the references vid_current_task hands out, so their
 * writes land directly in the arrays, or in one shared scratch entry when no slot fits. The
 * attribute code table lies outside the arrays and keeps its values across both calls.
 */
#include "vid_task_state.h"

#include <new>
#include <vector>

#include "engine/task.h"

namespace {

constexpr std::uint8_t kUnknownCode = 0x07;
constexpr std::uint16_t kStartWord = 0x0700;

std::uint8_t g_attr_table[kAttrCodes] = {0x07, 0x0F, 0x70, 0x87};

struct TaskArrays {
  std::vector<std::uint8_t> row, col;
  std::vector<std::uint16_t> attr;
  bool allocated = false;
};
TaskArrays g_tasks;

std::uint8_t g_scratch_row = 0, g_scratch_col = 0;
std::uint16_t g_scratch_attr = kStartWord;

}  // namespace

// The references hold only until the next vid_tasks_allocate or vid_tasks_free, since either may
// replace the storage behind them.
VidTaskRef vid_current_task() {
  const TaskContext* t = g_cur_task;
  if (!t || !g_tasks.allocated || t->number < 0 || static_cast<std::size_t>(t->number) >= g_tasks.attr.size())
    return {g_scratch_row, g_scratch_col, g_scratch_attr};
  auto n = static_cast<std::size_t>(t->number);
  return {g_tasks.row[n], g_tasks.col[n], g_tasks.attr[n]};
}

std::uint16_t vid_task_attr_word(int task) {
  if (!g_tasks.allocated || task < 0 || static_cast<std::size_t>(task) >= g_tasks.attr.size()) return 0;
  return g_tasks.attr[static_cast<std::size_t>(task)];
}

bool vid_tasks_allocated() { return g_tasks.allocated; }

std::uint8_t vid_attr_code(std::uint32_t code) { return code < kAttrCodes ? g_attr_table[code] : kUnknownCode; }

void vid_attr_define(std::uint32_t code, std::uint8_t attribute) {
  if (code < kAttrCodes) g_attr_table[code] = attribute;
}

bool vid_tasks_allocate(int slots) {
  // A negative count becomes zero slots, which still counts as allocated.
  auto n = static_cast<std::size_t>(slots > 0 ? slots : 0);
  try {
    g_tasks.row.assign(n, 0);
    g_tasks.col.assign(n, 0);
    g_tasks.attr.assign(n, kStartWord);
  } catch (const std::bad_alloc&) {
    return false;
  }
  g_tasks.allocated = true;
  return true;
}

void vid_tasks_free() { g_tasks = TaskArrays{}; }
