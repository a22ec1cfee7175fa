// Breakpoints and watches that outlive a run: line breakpoints by source
// file and line, set from the program editor before a run or kept from an
// earlier one, and variable breakpoints and watches by program. A run arms
// them on each task of their program as it appears, and keeps what a task
// has when it ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debugwin/breakpoint_list.h"
#include "debugwin/watch_list.h"

class CKxFile;

// Where a program's source file is: its name as compiled, in the folder it
// was compiled in unless rooted.
std::string SourcePath(CKxFile& kx, const std::u16string& fileName);
// The file number of a source file of the program, -1 when it has none.
int ProgramFileOf(CKxFile& kx, const std::string& path);
// The offset of the line mark of a source line (1-based); false when the
// program does not hold the file or no statement starts on the line.
bool LineMarkOffset(CKxFile& kx, const std::string& path, int line, std::int32_t& offset);

class KeptBreakpoints {
 public:
  // Sets the line breakpoint, or clears it when it is there.
  void ToggleLine(const std::string& path, int line);
  bool HasLine(const std::string& path, int line) const;

  // A new task of 'program': what is kept for it is set on it.
  void Arm(std::int32_t task, const std::u16string& program, CKxFile& kx, BreakpointList& breakpoints,
           WatchList& watches) const;
  // What a task of 'program' has now replaces what was kept for the program.
  void Keep(std::int32_t task, const std::u16string& program, CKxFile& kx, const BreakpointList& breakpoints,
            const WatchList& watches);

 private:
  struct Line {
    std::string path;  // resolved
    int line;
  };
  struct Var {
    std::u16string program;
    bool isArray;
    std::int32_t number, index;  // the variable or array, the element
    bool breakpoint, watch;
  };
  Var& VarOf(const std::u16string& program, const CWatchVar& var);

  std::vector<Line> lines_;
  std::vector<Var> vars_;
};
