// What the shell calls of the program editor and the debugger, which are
// built beside it. They register themselves here; until the editor does, a
// program document opens in a read-only text view, and without a debugger
// the debugging commands do nothing.
#pragma once
#include <memory>
#include <string>

#include "wbshell/commands.h"
#include "wbshell/doc_types.h"
#include "wbshell/frame_settings.h"
#include "wbshell/text_colors.h"
#include "wbtasks/task_commands.h"

class QPrinter;
class QWidget;

namespace wb {

// One open program document (function, program, include, declaration,
// library, error or log file) with its first view.
class ProgramDocument {
 public:
  virtual ~ProgramDocument() = default;
  virtual QWidget* view() = 0;
  virtual std::string path() const = 0;
  virtual bool modified() const = 0;
  // Saves the text at 'path' and takes it as the document's path.
  virtual bool Save(const std::string& path) = 0;
  // Caret to the start of the line (from 0), the line selected.
  virtual void GotoLine(int line) = 0;
  virtual void ClearErrorMarks() = 0;
  // Marks the "Error:" lines of the program's ".err" file.
  virtual void ReadErrorFile() = 0;
  virtual void InsertText(int column, int line, const std::string& text) = 0;
  // The whole text, as if read from a file (nothing to undo), shown from
  // its first line; the document counts as modified.
  virtual void SetText(const std::string& text) { InsertText(0, 0, text); }
  // After the editor settings or the text colours changed.
  virtual void ApplySettings(const EditorSettings& settings, const TextColors& colours) = 0;
  // Saves under its own path; an untitled document asks for a name first.
  // False when it was not saved.
  virtual bool SaveDocument() { return Save(path()); }
  // The document commands of the File and Edit menus (wbshell/document_commands.h).
  virtual bool CommandEnabled(int command) {
    (void)command;
    return false;
  }
  virtual void RunCommand(int command) { (void)command; }
  // The main menu's commands the window acts on while it is the active one
  // (its Compile, Run and Debug Application, Editor Options): true, with
  // the item's state, for those; RunCommand runs them.
  virtual bool WindowCommandState(int command, CommandState& state) {
    (void)command;
    (void)state;
    return false;
  }
  // The window has become the active one.
  virtual void Activated() {}
  // After the workbench was activated: a file changed or removed outside
  // it is put to the user. False when its window is to close.
  virtual bool CheckDisk() { return true; }
  // Prints the whole text; false when it could not.
  virtual bool Print(QPrinter& printer) {
    (void)printer;
    return false;
  }
  // The status bar's "Read Only" and overwrite panes.
  virtual bool ReadOnly() const { return false; }
  virtual bool Overwrite() const { return false; }
};

class ProgramEditors {
 public:
  virtual ~ProgramEditors() = default;
  // Null when the file cannot be read.
  virtual std::unique_ptr<ProgramDocument> Open(const std::string& path, DocType type) = 0;
  // An untitled, empty document.
  virtual std::unique_ptr<ProgramDocument> Create(DocType type) = 0;
};

class DebuggerClient {
 public:
  virtual ~DebuggerClient() = default;
  virtual bool StartDebugging(const std::string& programPath) = 0;
  virtual void EndDebugging() = 0;
  // Stops and releases a connected debugger server (the main window closes).
  virtual void DebugStop() = 0;
  virtual void OnViewVariables() = 0;
  virtual bool WatchVisible() const = 0;
  virtual void ShowBreakpointsDialog() = 0;
  virtual void ShowAutoBreakpointsDialog() = 0;
  virtual void ShowLoadTaskDialog() = 0;
  virtual void RefreshTasks() = 0;
  // A task command's call (break, resume, steps, kill, restart, call stack,
  // next statement, inspect variable) for a task; false when the runtime
  // could not be reached, which ends the run.
  virtual bool CallTask(TaskCall call, int task) {
    (void)call;
    (void)task;
    return false;
  }
  // The Tasks window of the run: shown when hidden, hidden when shown.
  virtual void ToggleTasksWindow() {}
  // Close All, Open Source, Expand Tasks Tree, Expand to Tasks, Collapse
  // Tasks Tree; whether a source window is open, a source item selected.
  virtual void TasksCommand(int command) { (void)command; }
  virtual bool SourcesOpen() const { return false; }
  virtual bool SourceSelected() const { return false; }
  virtual bool TasksWindowVisible() const { return false; }
  // "This will stop the debugger, continue?" while a run is on: false when
  // the user keeps the run, true when there is none or it has ended.
  virtual bool StopDebuggingFirst() { return true; }
  // A line breakpoint on a line (from 1) of a source file, for the program
  // editors' margins: the run's when its task holds the file, else one kept
  // for the runs to come.
  virtual bool ToggleFileBreakpoint(const std::string& path, int line) {
    (void)path;
    (void)line;
    return false;
  }
  virtual bool HasFileBreakpoint(const std::string& path, int line) {
    (void)path;
    (void)line;
    return false;
  }
  // The debugger server can no longer be reached: the user is told once and
  // the run ends.
  virtual void ServerLost() { EndDebugging(); }
};

// The registered editor (the read-only viewer until one registers).
ProgramEditors& Editors();
std::unique_ptr<ProgramEditors> SetEditors(std::unique_ptr<ProgramEditors> editors);
// The registered debugger, null when none is.
DebuggerClient* Debugger();
std::unique_ptr<DebuggerClient> SetDebugger(std::unique_ptr<DebuggerClient> debugger);

}  // namespace wb
