// The array part of the "Inspect Variable" dialog without its widgets: an
// element range limited to the array's bounds, and watching or ending the
// watch of every element in it.
#pragma once
#include <cstdint>

#include "debugwin/watch_list.h"

struct ElementRange {
  std::int32_t first = 0, last = 255;
};

// Limits the range to the array's bounds, first and last swapped when
// reversed; false when the array's bounds are unknown.
bool ClampRange(TaskFiles& files, std::int32_t task, std::int32_t array, ElementRange& range);
// After clamping, watches (or stops watching) each element of the range.
void WatchRange(WatchList& list, TaskFiles& files, std::int32_t task, std::int32_t array, ElementRange range,
                bool watch);
