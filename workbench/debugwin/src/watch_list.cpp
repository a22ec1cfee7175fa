/*
 * Holds the watched variables of a debugging run and turns them into sortable table rows. The list
 * keeps its own copies, newest first and without duplicates. Filling the rows asks each entry for
 * its names and value and sorts by name; a column sort then reorders the rows in place. Rows point
 * at the list's entries, so they have to be filled again once an entry is removed.
 */
#include "debugwin/watch_list.h"

#include <algorithm>

#include "platform/text.h"

void WatchList::Add(const CWatchVar& var) {
  if (!Has(var)) entries_.insert(entries_.begin(), std::make_unique<CWatchVar>(var));
}

bool WatchList::Has(const CWatchVar& var) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return *e == var; });
}

bool WatchList::Remove(const CWatchVar& var) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return *e == var; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void WatchList::RemoveTask(std::int32_t task) {
  std::erase_if(entries_, [&](const auto& e) { return task == -1 || e->Task() == task; });
}

void WatchRows::Fill(const WatchList& list, TaskFiles& files, DebugCalls& calls) {
  rows_.clear();
  for (const auto& e : list.Entries()) {
    WatchRow row{e.get(), e->GetName(files), e->GetFunctionName(files), plat::FormatW(u"%03d", e->Task()), {},
                 e->Task()};
    // A failed read still gives a row, with the error text as its value.
    e->GetValueText(calls, row.value);
    rows_.push_back(std::move(row));
  }
  std::stable_sort(rows_.begin(), rows_.end(), [](const WatchRow& a, const WatchRow& b) { return a.name < b.name; });
}

void WatchRows::SortBy(WatchColumn column) {
  int& dir = direction_[static_cast<std::size_t>(column)];
  // Each column remembers its own direction. From 0, Value goes -1, 1, -1 on repeated calls and
  // the others 1, -1, 1.
  dir = dir == 0 ? (column == WatchColumn::Value ? -1 : 1) : -dir;
  auto less = [column](const WatchRow& a, const WatchRow& b) {
    switch (column) {
      case WatchColumn::Var: return a.name < b.name;
      case WatchColumn::Func: return a.function < b.function;
      case WatchColumn::Task: return a.taskNumber < b.taskNumber;
      // Values compare as text, so "10" comes before "9".
      case WatchColumn::Value: return a.value < b.value;
    }
    return false;
  };
  // Descending swaps the arguments instead of negating the result: negation would put equal rows
  // before each other, which a sort's comparison must not do.
  if (dir > 0)
    std::stable_sort(rows_.begin(), rows_.end(), less);
  else
    std::stable_sort(rows_.begin(), rows_.end(), [&](const WatchRow& a, const WatchRow& b) { return less(b, a); });
}
