// The debugger's windows from the main menu: the Tasks window shown and
// hidden, its tree's commands, and the source windows opened and closed.
#include "debugwinqt/debug_windows.h"
#include "debugwinqt/window_frame.h"
#include "wbshell/commands.h"
#include "workbench_debugger.h"

namespace wb {

void CWorkbenchDebugger::ToggleTasksWindow() {
  if (!windows_) return;
  if (TasksWindowVisible()) HideFramed(&windows_->Tasks());
  else ShowFramed(&windows_->Tasks());
}

void CWorkbenchDebugger::TasksCommand(int command) {
  if (!windows_) return;
  if (command == kCmdCloseAllSources) {
    windows_->CloseTaskDocs(-1);
    return;
  }
  if (command == kCmdOpenSource) {
    windows_->OpenSelectedSource();
    return;
  }
  // The tree's commands show the Tasks window on top.
  TasksWindow& tasks = windows_->Tasks();
  if (command == kCmdExpandTasksTree) tasks.ExpandAll();
  if (command == kCmdExpandToTasks) tasks.ExpandToTasks();
  if (command == kCmdCollapseTasksTree) tasks.CollapseAll();
  ShowFramed(&tasks);
}

bool CWorkbenchDebugger::SourcesOpen() const { return windows_ && !windows_->Tree().OpenSources().empty(); }

bool CWorkbenchDebugger::SourceSelected() const { return windows_ && windows_->SelectedSource(); }

bool CWorkbenchDebugger::TasksWindowVisible() const { return windows_ && windows_->Tasks().isVisible(); }

}  // namespace wb
