/*
 * Keeps the breakpoints and passes each change on to the debug calls and, for line breakpoints, to
 * the marks. Every removal goes through Drop, so the three stay in step.
 */
#include "debugwin/breakpoint_list.h"

void BreakpointList::Add(const CBreakpoint& bp) {
  entries_.push_back(std::make_unique<CBreakpoint>(bp));
  if (bp.Kind() == BreakpointKind::Line) marks_.ShowBreakpointMark(*entries_.back(), true);
  calls_.SetBreakpoint(bp.Spec());
}

const CBreakpoint* BreakpointList::Find(const CBreakpoint& bp) const {
  for (const auto& e : entries_)
    if (*e == bp) return e.get();
  return nullptr;
}

bool BreakpointList::Has(const CBreakpoint& bp) const { return Find(bp) != nullptr; }

void BreakpointList::Drop(std::size_t at) {
  // The reference dies with the erase, so both calls come first.
  const CBreakpoint& bp = *entries_[at];
  calls_.ClearBreakpoint(bp.Spec());
  if (bp.Kind() == BreakpointKind::Line) marks_.ShowBreakpointMark(bp, false);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
}

bool BreakpointList::Remove(const CBreakpoint& bp) {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (*entries_[i] == bp) {
      Drop(i);
      return true;
    }
  return false;
}

void BreakpointList::RemoveTask(std::int32_t task) {
  // Counting down keeps the remaining indexes valid as Drop erases.
  for (std::size_t i = entries_.size(); i-- > 0;)
    if (task == -1 || entries_[i]->Task() == task) Drop(i);
}
