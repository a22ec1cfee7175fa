// A breakpoint of the run: on a line mark of a task's program, or on a
// change of a task's variable.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "debugwin/watch_var.h"
#include "debugwire/dbg_types.h"

enum class BreakpointKind : std::int32_t { Line = 1, VarChange = 2 };

class CBreakpoint {
 public:
  static CBreakpoint Line(std::int32_t task, std::int32_t offset);
  static CBreakpoint VarChange(const CWatchVar& var);

  BreakpointKind Kind() const { return kind_; }
  std::int32_t Task() const { return task_; }
  std::int32_t Offset() const { return offset_; }
  const std::optional<CWatchVar>& Var() const { return var_; }
  bool operator==(const CBreakpoint& other) const;

  // What the server is sent to set or clear it.
  dbg::BreakpointSpec Spec() const;
  // File number and line of a line breakpoint, through the task's program.
  bool GetSourcePos(TaskFiles& files, int& file, int& line) const;
  // The breakpoint list's row text.
  std::string Text(TaskFiles& files);

 private:
  CBreakpoint(BreakpointKind kind, std::int32_t task) : kind_(kind), task_(task) {}
  BreakpointKind kind_;
  std::int32_t task_;
  std::int32_t offset_ = 0;
  std::optional<CWatchVar> var_;
};
