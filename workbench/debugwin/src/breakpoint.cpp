/*
 * Describes one breakpoint, either on a code offset in a task or on a change of a watched
 * variable. The factories Line and VarChange fill the fields for their kind, and comparison, Spec
 * and Text then branch on it.
 */
#include "debugwin/breakpoint.h"

#include "kx/kxfile.h"
#include "platform/text.h"

CBreakpoint CBreakpoint::Line(std::int32_t task, std::int32_t offset) {
  CBreakpoint b(BreakpointKind::Line, task);
  b.offset_ = offset;
  return b;
}

CBreakpoint CBreakpoint::VarChange(const CWatchVar& var) {
  CBreakpoint b(BreakpointKind::VarChange, var.Task());
  b.var_ = var;
  return b;
}

bool CBreakpoint::operator==(const CBreakpoint& other) const {
  if (kind_ != other.kind_) return false;
  if (kind_ == BreakpointKind::Line) return task_ == other.task_ && offset_ == other.offset_;
  return var_ && other.var_ && *var_ == *other.var_;
}

dbg::BreakpointSpec CBreakpoint::Spec() const {
  if (kind_ == BreakpointKind::Line) return {dbg::kBreakpointTypeLine, task_, offset_, 0};
  // var_ must hold a variable here, as VarChange ensures.
  return {dbg::kBreakpointTypeVar, var_->Task(), 0, var_->VarNumber()};
}

bool CBreakpoint::GetSourcePos(TaskFiles& files, int& file, int& line) const {
  if (kind_ != BreakpointKind::Line) return false;
  CKxFile* kx = files.TaskKxFile(task_);
  return kx && kx->OffsetToSource(offset_, file, line);
}

std::string CBreakpoint::Text(TaskFiles& files) {
  if (kind_ == BreakpointKind::Line) {
    int file = 0, line = 0;
    // Without a source position, offset 31 of task 7 reads "Task   7 Offset 0x1f".
    if (!GetSourcePos(files, file, line)) return plat::Format("Task %3d Offset 0x%x", task_, offset_);
    kx::FileSymbol info;
    // Not null, since GetSourcePos has just succeeded with the same task's file.
    CKxFile* kx = files.TaskKxFile(task_);
    std::string name = kx->GetFileInfo(file, info) ? plat::U16ToUtf8(info.name) : "(File name unknown)";
    return plat::Format("Task %3d   %s(%ld)", task_, name.c_str(), static_cast<std::int32_t>(line));
  }
  if (kind_ == BreakpointKind::VarChange && var_) {
    std::string func = plat::U16ToUtf8(var_->GetFunctionName(files));
    std::string name = plat::U16ToUtf8(var_->GetName(files));
    // For a variable of program itself the function is left out.
    if (func == "program") return plat::Format("Task %3d   %s changed", task_, name.c_str());
    return plat::Format("Task %3d (Func %s)   %s changed", task_, func.c_str(), name.c_str());
  }
  return "?Illegal breakpoint";
}
