// The watched variables of the run (newest first, each once) and the rows the
// "Variables Watch" window shows for them. A row's value is fetched from the
// server once per refresh; sorting by value compares those texts.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "debugwin/watch_var.h"

class WatchList {
 public:
  // Ignored when an equal entry is listed.
  void Add(const CWatchVar& var);
  bool Remove(const CWatchVar& var);
  bool Has(const CWatchVar& var) const;
  // A task's entries, or all for -1.
  void RemoveTask(std::int32_t task);
  const std::vector<std::unique_ptr<CWatchVar>>& Entries() const { return entries_; }

 private:
  std::vector<std::unique_ptr<CWatchVar>> entries_;
};

enum class WatchColumn { Var = 0, Func = 1, Task = 2, Value = 3 };

struct WatchRow {
  const CWatchVar* entry;
  std::u16string name, function, task, value;
  std::int32_t taskNumber;
};

class WatchRows {
 public:
  // All rows again, sorted by name; each value asked for once.
  void Fill(const WatchList& list, TaskFiles& files, DebugCalls& calls);
  // Sorts by the column, reversing that column's direction at each call;
  // the first sort is ascending but for Value, which starts descending.
  void SortBy(WatchColumn column);
  const std::vector<WatchRow>& Rows() const { return rows_; }

 private:
  std::vector<WatchRow> rows_;
  std::array<int, 4> direction_{};  // 0 unset, 1 ascending, -1 descending
};
