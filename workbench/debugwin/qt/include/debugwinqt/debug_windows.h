// The debugger's windows of one run and what they share: the Tasks window
// over the task tree, a source window per opened source file of a task, the
// breakpoint list, and the task bar's choice; the watch list and its window
// and what each new task is given are kept beyond the run (DebugKeeping).
// The main frame hands it the run's task lists and the Tasks view's KDM
// messages (stops, debug events).
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "debugger/kdm_dispatch.h"
#include "debugwin/debug_option_access.h"
#include "debugwin/debug_run.h"
#include "debugwin/watch_list.h"
#include "debugwinqt/debug_commands.h"
#include "debugwinqt/debug_keeping.h"
#include "debugwinqt/run_control.h"
#include "debugwinqt/tasks_window.h"
#include "debugwinqt/watch_window.h"

class DebugSourceView;
class QWidget;

class DebugWindows : public QObject, public DebugWindowHost, public BreakpointMarks, public KdmTaskView {
 public:
  // 'parent' holds the windows; 'calls' and 'control' reach the server;
  // 'place' puts each new window, the Tasks window first, where it belongs;
  // 'keeping' holds what outlives the run (the run's own when none).
  DebugWindows(QWidget* parent, DebugCalls& calls, RunControl& control,
               std::function<void(QWidget*)> place = {}, DebugKeeping* keeping = nullptr);
  ~DebugWindows() override;

  void OnTaskList(const kdm::TaskList& list);
  void OnTaskStopped(std::uint32_t type, const kdm::StopRecord& stop) override;
  void OnDebugEvent(const kdm::DebugEvent& event) override;

  // The source window of the task's file, opened when needed, scrolled to
  // the line with the cursor mark on it.
  bool ShowSource(std::int32_t task, int file, int line);
  // The source window of the line the paused task stands at, with the
  // cursor mark there; false when the task is not paused at a known line.
  bool ShowNextStatement(std::int32_t task);
  DebugSourceView* OpenSource(CTaskTreeItem& item);
  // The source-file item selected in the Tasks window, and its opening.
  CTaskTreeItem* SelectedSource();
  DebugSourceView* OpenSelectedSource();
  DebugSourceView* SourceView(std::int32_t task, int file);
  // The task chosen in the main window: current in the bar and the tree.
  void SelectTask(std::int32_t task);
  void CloseTaskDocs(std::int32_t task);
  void ShowWatch();
  void RefreshWatch();
  // The "Inspect Variable" dialog for the task, on the function at the
  // cursor of its source window; the watch window hidden meanwhile.
  void ShowInspect(std::int32_t task);

  // The line breakpoint on a line of a source file (1-based) for the task
  // bar's task, when its program holds that file and a statement starts on
  // the line: set when absent, cleared when there. False when no such line.
  bool ToggleFileBreakpoint(const std::string& path, int line);
  bool HasFileBreakpoint(const std::string& path, int line);
  // Whether the task bar's task's program holds the source file.
  bool HoldsFile(const std::string& path);

  TasksWindow& Tasks() { return *tasks_; }
  WatchWindow* Watch() { return keeping_.ExistingWindow(); }
  WatchList& Watches() { return watches_; }
  TaskTree& Tree() { return tree_; }
  TaskBar& Bar() { return bar_; }
  DebugRun& Run() { return run_; }

  // DebugWindowHost
  const wb::TextColors& Colours() override { return colours_; }
  BreakpointList& Breakpoints() override { return breakpoints_; }
  DebugCalls& Calls() override { return calls_; }
  TaskFiles& Files() override { return run_; }
  void Command(DebugCommand command, std::int32_t task) override;
  // The command's call and the task's new state, without the lost-server
  // message: the server's result.
  std::int32_t RunCommand(DebugCommand command, std::int32_t task);
  void ShowStatus(const QString& text) override;
  void SourceViewClosed(CVedDoc& doc) override;
  // BreakpointMarks
  void ShowBreakpointMark(const CBreakpoint& bp, bool on) override;

  // Where the dialogs read and change the automatic-breakpoint options.
  void UseOptions(DebugOptionAccess& options) { options_ = &options; }

  // The main frame's status line and the placing of new windows.
  std::function<void(const QString&)> statusText;
  std::function<void(QWidget*)> placeWindow;
  // A run-control call found the server lost: the user is told and the run
  // ends.
  std::function<void()> serverLost;
  // Shows the "Inspect Variable" dialog's help topic.
  std::function<void()> inspectHelp;
  // A task picked in the Tasks window became current: the main frame's
  // current task follows.
  std::function<void(std::int32_t)> taskChosen;

 private:
  void ForgetTask(CDebugTask& task);
  // Sets what is kept for their programs on the tasks that are new.
  void ArmNewTasks();
  // Keeps what a task has for the next task of its program.
  void KeepTask(std::int32_t task);
  void SetTaskGoing(CDebugTask& task, std::int32_t state);
  void Place(QWidget* window);
  // Deletes one of the run's windows once it has handed the area on.
  static void Close(QWidget* window);
  // The task bar's task's breakpoint for a line of a file; none when the
  // line holds no statement of its program.
  std::optional<CBreakpoint> FileBreakpoint(const std::string& path, int line);
  bool TaskCommandEnabled(DebugCommand command);

  QWidget* parent_;
  DebugCalls& calls_;
  RunControl& control_;
  wb::TextColors colours_;
  ServerDebugOptions serverOptions_;
  DebugOptionAccess* options_ = &serverOptions_;
  std::unique_ptr<DebugKeeping> ownKeeping_;
  DebugKeeping& keeping_;
  WatchList& watches_;
  DebugRun run_;
  BreakpointList breakpoints_;
  // The tasks whose kept breakpoints are set, with their programs.
  std::map<std::int32_t, CPymProg*> armed_;
  QPointer<TasksWindow> tasks_;
  TaskTree tree_;
  TaskBar bar_;
  std::map<const CVedDoc*, QPointer<DebugSourceView>> views_;
};
