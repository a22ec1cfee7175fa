/*
 * Remembers breakpoints and watches without task numbers, so that they can be set again on another
 * task running the same program. Keep collects them from the live lists, and Arm puts them back
 * for a given task. Lines are kept by resolved source path and line number, variables by program
 * name and symbol number. Offsets are worked out afresh from the symbols each time Arm runs.
 */
#include "debugwin/kept_breakpoints.h"

#include <algorithm>

#include "kx/kxfile.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

bool IsRootedName(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

// Files are compared as found on disk; a missing one by its name.
std::string Resolved(const std::string& path) {
  std::string found = plat::ResolvePath(path);
  return found.empty() ? path : found;
}

bool SameProgram(const std::u16string& a, const std::u16string& b) { return plat::U16ICompare(a, b) == 0; }

CWatchVar OnTask(std::int32_t task, bool isArray, std::int32_t number, std::int32_t index) {
  return isArray ? CWatchVar::Element(task, number, index) : CWatchVar::Variable(task, number);
}

}  // namespace

std::string SourcePath(CKxFile& kx, const std::u16string& fileName) {
  const std::string name = plat::U16ToUtf8(fileName);
  // A relative source name is taken from the directory recorded in the program file.
  return IsRootedName(name) ? name : plat::JoinPath(plat::U16ToUtf8(kx.GetCurrDir()), name);
}

int ProgramFileOf(CKxFile& kx, const std::string& path) {
  // Both sides are resolved before comparing, so two spellings of one path still match.
  const std::string wanted = Resolved(path);
  for (int file = 0; file < kx.GetNrFiles(); ++file) {
    kx::FileSymbol symbol;
    if (kx.GetFileInfo(file, symbol) && Resolved(SourcePath(kx, symbol.name)) == wanted) return file;
  }
  return -1;
}

bool LineMarkOffset(CKxFile& kx, const std::string& path, int line, std::int32_t& offset) {
  const int file = ProgramFileOf(kx, path);
  int below = -1, above = -1, at = 0;
  // The mark found must lie on the line itself; a line without one is refused rather than moved to
  // a neighbour.
  if (file < 0 || !kx.NearestMarks(file, line, below, above) || below != line || !kx.SourceToOffset(file, line, at))
    return false;
  offset = at;
  return true;
}

void KeptBreakpoints::ToggleLine(const std::string& path, int line) {
  const std::string resolved = Resolved(path);
  auto same = [&](const Line& l) { return l.line == line && l.path == resolved; };
  // Erasing doubles as the test: only when no entry was removed is the line new and added.
  if (std::erase_if(lines_, same) == 0) lines_.push_back({resolved, line});
}

bool KeptBreakpoints::HasLine(const std::string& path, int line) const {
  const std::string resolved = Resolved(path);
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.line == line && l.path == resolved; });
}

void KeptBreakpoints::Arm(std::int32_t task, const std::u16string& program, CKxFile& kx, BreakpointList& breakpoints,
                          WatchList& watches) const {
  for (const Line& l : lines_) {
    std::int32_t offset = 0;
    // Lines in files that this program doesn't contain, or on lines without a mark, are passed
    // over but stay remembered.
    if (!LineMarkOffset(kx, l.path, l.line, offset)) continue;
    const CBreakpoint bp = CBreakpoint::Line(task, offset);
    // The check keeps a second Arm from adding the same breakpoint twice.
    if (!breakpoints.Has(bp)) breakpoints.Add(bp);
  }
  for (const Var& v : vars_) {
    if (!SameProgram(v.program, program)) continue;
    const CWatchVar var = OnTask(task, v.isArray, v.number, v.index);
    if (v.watch) watches.Add(var);
    const CBreakpoint bp = CBreakpoint::VarChange(var);
    if (v.breakpoint && !breakpoints.Has(bp)) breakpoints.Add(bp);
  }
}

// Finds or creates the one entry for a variable, so a breakpoint and a watch on it share an entry
// with two flags. A new entry starts with both flags off.
KeptBreakpoints::Var& KeptBreakpoints::VarOf(const std::u16string& program, const CWatchVar& var) {
  const std::int32_t number = var.IsArray() ? var.ArrayNumber() : var.VarNumber();
  for (Var& v : vars_)
    if (SameProgram(v.program, program) && v.isArray == var.IsArray() && v.number == number && v.index == var.Index())
      return v;
  return vars_.emplace_back(Var{program, var.IsArray(), number, var.Index(), false, false});
}

void KeptBreakpoints::Keep(std::int32_t task, const std::u16string& program, CKxFile& kx,
                           const BreakpointList& breakpoints, const WatchList& watches) {
  // Old entries of this program go first, so that breakpoints and watches removed during the run
  // aren't kept. Lines in other programs' files and other programs' variables stay.
  std::erase_if(lines_, [&](const Line& l) { return ProgramFileOf(kx, l.path) >= 0; });
  std::erase_if(vars_, [&](const Var& v) { return SameProgram(v.program, program); });
  for (const auto& bp : breakpoints.Entries()) {
    if (bp->Task() != task) continue;
    int file = 0, line = 0;
    kx::FileSymbol symbol;
    // A breakpoint whose offset has no source position can't be kept, since lines are stored by
    // path.
    if (bp->Kind() == BreakpointKind::Line && kx.OffsetToSource(bp->Offset(), file, line) &&
        kx.GetFileInfo(file, symbol))
      lines_.push_back({Resolved(SourcePath(kx, symbol.name)), line});
    if (bp->Kind() == BreakpointKind::VarChange && bp->Var()) VarOf(program, *bp->Var()).breakpoint = true;
  }
  for (const auto& var : watches.Entries())
    if (var->Task() == task) VarOf(program, *var).watch = true;
}
