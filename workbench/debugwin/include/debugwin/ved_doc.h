// A debug source document: one source file of one task's program, read-only,
// with a record per line of the marks the window draws (breakpoint, current
// statement, cursor mark), and the breakpoint toggling on the cursor mark.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugwin/breakpoint_list.h"
#include "debugwin/debug_program.h"

struct CLineInfo {
  std::u16string text;
  bool hasBreakpoint = false;
  bool currentStatement = false;
  bool cursorMark = false;
  const CBreakpoint* breakpoint = nullptr;  // not owned
};

class CVedDoc {
 public:
  // 'file' is the file's number in the program's symbol table.
  CVedDoc(CPymProg& program, int file) : program_(program), file_(file) {}

  // Reads the file as text (UTF-8, or UTF-16LE with its byte-order mark).
  bool Open(const std::string& path);
  void SetLines(std::vector<std::u16string> lines);
  // Binds the document to its task; its title becomes "name [task]".
  void Bind(CDebugTask& task, const std::u16string& fileName);

  CPymProg& Program() { return program_; }
  int FileNumber() const { return file_; }
  std::int32_t TaskNumber() const { return task_ ? task_->number : -1; }
  CDebugTask* Task() { return task_; }
  bool Bound() const { return task_ != nullptr; }
  const std::u16string& Title() const { return title_; }
  std::size_t LineCount() const { return lines_.size(); }
  // The record of a 0-based line; the array grows when the index is past its end.
  CLineInfo& GetLineInfo(std::size_t index);

  // The marked line at or below 'line' (1-based), else the first above; -1 none.
  int FindMarkLine(int line);
  void SetCursorMark(int line);
  bool CursorMarkValid() const { return cursorValid_; }
  int CursorMarkLine() const { return cursorLine_; }
  // Sets or clears the line breakpoint of the cursor-mark line.
  void ToggleBreakpoint(BreakpointList& list);
  // Marks the task's current statement (1-based line), clearing any other.
  void SetCurrentStatement(int line);
  void ClearCurrentStatement();
  // On opening: the current statement, and the task's line breakpoints of
  // this file attached to their lines and sent to the server again.
  void ApplyBreakpoints(BreakpointList& list, TaskFiles& files);

  // Called with the 0-based line whose marks changed.
  std::function<void(int)> repaintLine;

 private:
  void Repaint(int index);

  CPymProg& program_;
  int file_;
  CDebugTask* task_ = nullptr;
  std::u16string title_;
  std::vector<CLineInfo> lines_;
  bool cursorValid_ = false;
  int cursorLine_ = 1;
};
