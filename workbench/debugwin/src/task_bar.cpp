/*
 * Keeps the list of live tasks sorted by its display text, along with the current task number.
 * After ClearTasks and a round of AddTask, Refresh must be called to move the selection to a task
 * that is still listed.
 */
#include "debugwin/task_bar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

void TaskBar::ClearTasks() { entries_.clear(); }

void TaskBar::Insert(TaskBarEntry entry) {
  // The number is padded to three places, so text order matches number order up to 999: "  2"
  // sorts before " 10".
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry.text,
                             [](const std::u16string& t, const TaskBarEntry& e) { return t < e.text; });
  entries_.insert(at, std::move(entry));
}

void TaskBar::AddTask(const CDebugTask& task) {
  std::u16string name = task.program && !task.program->Name().empty() ? task.program->Name() : u"?";
  Insert({task.number, plat::FormatW(u"%3d   %s", task.number, name.c_str())});
}

void TaskBar::SelectTask(std::int32_t task) {
  // Guards against a nested call while a selection is in progress.
  if (selecting_) return;
  selecting_ = true;
  if (entries_.empty()) {
    current_ = -1;
  } else if (task != -1) {
    current_ = task;
    bool listed = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.task == task; });
    // A task not yet in the list gets a placeholder entry, so the current number always has a line
    // to show.
    if (!listed) Insert({task, plat::FormatW(u"%3d   ???", task)});
  }
  selecting_ = false;
}

std::int32_t TaskBar::NearestTask(std::int32_t task) const {
  std::int32_t best = -1;
  long bestDistance = 0;
  for (const auto& e : entries_) {
    if (e.task == task) return task;
    long distance = std::labs(static_cast<long>(e.task) - task);
    // The strict comparison lets the earlier entry win a tie: with tasks 1 and 5, asking for 3
    // gives 1.
    if (best == -1 || distance < bestDistance) {
      best = e.task;
      bestDistance = distance;
    }
  }
  return best;
}

void TaskBar::Refresh() { SelectTask(NearestTask(current_)); }

void TaskBar::ChooseTyped(const std::u16string& text) {
  // Parsing skips leading blanks and stops at the name, so a whole entry such as "  4   Main"
  // gives 4. Text without a number gives 0 and so the task nearest to 0.
  std::int32_t typed = static_cast<std::int32_t>(std::strtol(plat::U16ToUtf8(text).c_str(), nullptr, 10));
  SelectTask(NearestTask(typed));
}
