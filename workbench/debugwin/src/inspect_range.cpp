/*
 * Fits a range of array elements to the array's bounds and adds or removes watches for the
 * elements in it.
 */
#include "debugwin/inspect_range.h"

#include <algorithm>

bool ClampRange(TaskFiles& files, std::int32_t task, std::int32_t array, ElementRange& range) {
  std::int32_t low = 0, high = 0;
  if (!CWatchVar::Element(task, array, 0).GetBounds(files, low, high)) return false;
  range.first = std::clamp(range.first, low, high);
  range.last = std::clamp(range.last, low, high);
  // With bounds 1 to 10, a range of 20 to 3 is clamped to 10 to 3 and then swapped to 3 to 10.
  if (range.first > range.last) std::swap(range.first, range.last);
  return true;
}

void WatchRange(WatchList& list, TaskFiles& files, std::int32_t task, std::int32_t array, ElementRange range,
                bool watch) {
  // If the bounds can't be had, the list stays as it is.
  if (!ClampRange(files, task, array, range)) return;
  for (std::int32_t i = range.first; i <= range.last; ++i) {
    CWatchVar element = CWatchVar::Element(task, array, i);
    if (watch)
      list.Add(element);
    else
      list.Remove(element);
  }
}
