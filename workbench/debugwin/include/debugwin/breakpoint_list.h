// The run's breakpoints: each kept once, sent to the server as it is set and
// cleared there as it goes, its line marked in an open source window.
#pragma once
#include <memory>
#include <vector>

#include "debugwin/breakpoint.h"

// Marks and unmarks a line breakpoint's line in the open source window of
// its task and file, if there is one.
class BreakpointMarks {
 public:
  virtual ~BreakpointMarks() = default;
  virtual void ShowBreakpointMark(const CBreakpoint& bp, bool on) = 0;
};

class BreakpointList {
 public:
  BreakpointList(DebugCalls& calls, BreakpointMarks& marks) : calls_(calls), marks_(marks) {}

  // Callers test for duplicates first (Has).
  void Add(const CBreakpoint& bp);
  // True when an equal entry was there.
  bool Remove(const CBreakpoint& bp);
  // A task's entries, or all for -1.
  void RemoveTask(std::int32_t task);
  bool Has(const CBreakpoint& bp) const;
  const CBreakpoint* Find(const CBreakpoint& bp) const;
  const std::vector<std::unique_ptr<CBreakpoint>>& Entries() const { return entries_; }
  // Sends a task's breakpoint to the server again.
  void Resend(const CBreakpoint& bp) { calls_.SetBreakpoint(bp.Spec()); }

 private:
  void Drop(std::size_t at);

  DebugCalls& calls_;
  BreakpointMarks& marks_;
  std::vector<std::unique_ptr<CBreakpoint>> entries_;
};
