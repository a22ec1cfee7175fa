// The debugger's windows from the main menu: the Tasks window shown and
// hidden, its tree's commands, and the source windows opened and closed.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "debugwinqt/debug_windows.h"
#include "workbench_debugger.h"

namespace wb {

QWidget* CWorkbenchDebugger::TasksFrame() const {
  if (!windows_) return nullptr;
  QWidget* tasks = &windows_->Tasks();
  return qobject_cast<QMdiSubWindow*>(tasks->parentWidget()) ? tasks->parentWidget() : tasks;
}

void CWorkbenchDebugger::ToggleTasksWindow() {
  QWidget* frame = TasksFrame();
  if (!frame) return;
  if (frame->isVisible()) {
    frame->hide();
    return;
  }
  frame->show();
  windows_->Tasks().show();
  RaiseTasksWindow();
}

void CWorkbenchDebugger::RaiseTasksWindow() {
  QWidget* frame = TasksFrame();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) sub->mdiArea()->setActiveSubWindow(sub);
  frame->raise();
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
  if (!TasksWindowVisible()) ToggleTasksWindow();
  TasksWindow& tasks = windows_->Tasks();
  if (command == kCmdExpandTasksTree) tasks.ExpandAll();
  if (command == kCmdExpandToTasks) tasks.ExpandToTasks();
  if (command == kCmdCollapseTasksTree) tasks.CollapseAll();
  RaiseTasksWindow();
}

bool CWorkbenchDebugger::SourcesOpen() const { return windows_ && !windows_->Tree().OpenSources().empty(); }

bool CWorkbenchDebugger::SourceSelected() const { return windows_ && windows_->SelectedSource(); }

bool CWorkbenchDebugger::TasksWindowVisible() const {
  QWidget* frame = TasksFrame();
  return frame && frame->isVisible();
}

}  // namespace wb
