/*
 * Ties a debugging run to the main window. StartDebugging points the server's output at a log in
 * the project folder, follows it into the output bar and lets manager_ start the run;
 * OpenTasksWindow then builds windows_ and wires it to the Current Task bar in both directions.
 * KDM messages come in through sink_ and reach OnMessage, which dispatches them first and then
 * brings the bar in line with the windows. windows_ is null outside a run, so methods test it
 * before use, while keeping_ holds the breakpoints and the watch window across runs.
 */
#include "workbench_debugger.h"

#include <QApplication>

#include "debugger/debug_client.h"
#include "debugger/phone_line.h"
#include "debugwinqt/breakpoints_dialog.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/dialog_help.h"
#include "debugwinqt/option_dialogs.h"
#include "debugwinqt/watch_window.h"
#include "debugwinqt/window_frame.h"
#include "help.h"
#include "wbshell/installation.h"
#include "main_frame.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "task_list_frame.h"
#include "wbbuild/build_steps.h"
#include "wbproject/project_doc.h"
#include "workbench_app.h"

namespace wb {
namespace {

struct TaskCallCommand {
  TaskCall call;
  DebugCommand command;
};

// Rows are matched by value, so their order is free.
constexpr TaskCallCommand kTaskCallCommands[] = {
    {TaskCall::Break, DebugCommand::Pause},
    {TaskCall::Resume, DebugCommand::Resume},
    {TaskCall::StepNext, DebugCommand::StepNext},
    {TaskCall::StepInto, DebugCommand::StepInto},
    {TaskCall::StepOut, DebugCommand::StepOut},
    {TaskCall::Kill, DebugCommand::Kill},
    {TaskCall::Restart, DebugCommand::Restart},
    {TaskCall::CallStack, DebugCommand::CallStack},
    {TaskCall::NextStatement, DebugCommand::NextStatement},
    {TaskCall::InspectVariable, DebugCommand::Inspect},
};

// A call without a row comes out as NextStatement, so a new TaskCall needs its own row above.
DebugCommand CommandOfCall(TaskCall call) {
  for (const TaskCallCommand& row : kTaskCallCommands)
    if (row.call == call) return row.command;
  return DebugCommand::NextStatement;
}

}  // namespace

// The sink's callbacks capture only this and reach manager_ when they run. That matters because
// manager_ is declared last and so is constructed after sink_.
CWorkbenchDebugger::CWorkbenchDebugger(CWorkbenchApp& app)
    : app_(app),
      sink_(
          this, [this](const KdmMessage& message) { OnMessage(message); },
          [this](const std::string& text) { manager_.EndRunWithMessage(text); }),
      output_([this](const std::string& line) { app_.frame()->AddOutputLine(QString::fromStdString(line)); }),
      manager_(*this, stored_) {
  SetDebugHelpViewer([](int topic) { ShowHelp(topic); });
}

// An active run is ended in the body, while the overrides that manager_ calls back and the members
// they use still exist.
CWorkbenchDebugger::~CWorkbenchDebugger() {
  if (manager_.DebuggingActive()) manager_.EndDebugging();
  windows_.reset();
}

bool CWorkbenchDebugger::StartDebugging(const std::string& programPath) {
  if (!app_.project() || manager_.DebuggingActive()) return false;
  const std::string& dir = app_.project()->projectDir();
  const std::string log = plat::JoinPath(dir, kStepLogName);
  // The output is directed and followed before the run starts, so its first lines are not missed.
  DebugClient().SetServerOutput(log);
  output_.Follow(log, plat::JoinPath(dir, kRuntimeLogName));
  // Cleared for each run, so that a server lost in this one is reported again.
  lostTold_ = false;
  manager_.StartDebugging(programPath);
  // A run that did not come up has no later end to stop the following, so it is stopped here.
  if (!manager_.DebuggingActive()) output_.Finish();
  return manager_.DebuggingActive();
}

void CWorkbenchDebugger::EndDebugging() {
  // A connected server is ended even when no run is active; with neither, only windows can be left
  // to close.
  if (manager_.DebuggingActive() || manager_.ServerConnected()) manager_.EndDebugging();
  else CloseDebugWindows();
  output_.Finish();
}

// Queued: the lost server is found inside a window's own command, or in the
// middle of a call.
void CWorkbenchDebugger::ServerLost() {
  // The hangup watch, a refresh, a task call and a window can each report the same loss. The flag
  // is set before the box opens, so reports that arrive meanwhile return at once.
  if (lostTold_ || !manager_.DebuggingActive()) return;
  lostTold_ = true;
  MessageBox(0, kLostCommunication, "workbench", MB_OK | MB_ICONERROR);
  // The server took the run's line with it unclosed: the phone is told.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // With this as the context object, Qt drops the queued call if the debugger is destroyed
        // first.
        EndDebugging();
        TellPhoneLineClosed();
      },
      Qt::QueuedConnection);
}

void CWorkbenchDebugger::WatchServer(int socket) {
  // The old watch goes first, so one socket at most is watched; a negative socket just ends the
  // watching.
  serverWatch_.reset();
  if (socket >= 0) serverWatch_ = std::make_unique<ServerHangupWatch>(socket, [this] { ServerLost(); });
}

void CWorkbenchDebugger::DebugStop() {
  if (manager_.ServerConnected()) manager_.EndDebugging();
  output_.Finish();
}

void CWorkbenchDebugger::OnViewVariables() {
  // A toggle: hiding needs only the kept window, but showing it needs a run.
  if (WatchVisible()) HideFramed(keeping_.ExistingWindow());
  else if (windows_) windows_->ShowWatch();
}

bool CWorkbenchDebugger::WatchVisible() const {
  return keeping_.ExistingWindow() && keeping_.ExistingWindow()->isVisible();
}

bool CWorkbenchDebugger::ShowSource(std::int32_t task, int file, int line) {
  return windows_ && windows_->ShowSource(task, file, line);
}

void CWorkbenchDebugger::ShowBreakpointsDialog() {
  if (!windows_) return;
  BreakpointsDialog dialog(
      windows_->Breakpoints(), windows_->Files(),
      [this](std::int32_t task, int file, int line) { return ShowSource(task, file, line); }, app_.frame());
  dialog.exec();
}

void CWorkbenchDebugger::ShowAutoBreakpointsDialog() {
  AutoBreakpointsDialog dialog(options_, app_.frame());
  dialog.exec();
}

void CWorkbenchDebugger::ShowLoadTaskDialog() {
  if (!windows_) return;
  auto load = [](const std::u16string& name, const std::vector<std::u16string>& args, bool paused) {
    // argv borrows the characters of args, which outlives the call; the array is not terminated,
    // so its size goes along.
    std::vector<const char16_t*> argv;
    for (const std::u16string& arg : args) argv.push_back(arg.c_str());
    return DebugLoadTask(name.c_str(), static_cast<std::int32_t>(argv.size()), argv.data(), paused);
  };
  LoadTaskDialog dialog(options_, load, app_.frame());
  dialog.exec();
}

void CWorkbenchDebugger::RefreshTasks() {
  // Only a failed call is acted on here; other results are ignored.
  if (DebugClient().GetTaskInfo() == dbg::kDbgCallFailed) ServerLost();
}

bool CWorkbenchDebugger::CallTask(TaskCall call, int task) {
  if (!windows_) return false;
  const DebugCommand command = CommandOfCall(call);
  // RunCommand's result is not returned as it is: LosesServer weighs it together with the command,
  // and true there becomes false here.
  return !LosesServer(command, windows_->RunCommand(command, task));
}

// A file that the run's current task holds has its breakpoints in the run;
// any other keeps them for the runs to come.
bool CWorkbenchDebugger::ToggleFileBreakpoint(const std::string& path, int line) {
  if (windows_ && windows_->HoldsFile(path)) return windows_->ToggleFileBreakpoint(path, line);
  keeping_.Kept().ToggleLine(path, line);
  return true;
}

// Chooses between run and kept breakpoints by the same test as ToggleFileBreakpoint; the two must
// agree, or a mark would not show what was toggled.
bool CWorkbenchDebugger::HasFileBreakpoint(const std::string& path, int line) {
  if (windows_ && windows_->HoldsFile(path)) return windows_->HasFileBreakpoint(path, line);
  return keeping_.Kept().HasLine(path, line);
}

// True means the caller may go on: either nothing was running or the user agreed and the run has
// ended.
bool CWorkbenchDebugger::StopDebuggingFirst() {
  if (!manager_.DebuggingActive()) return true;
  if (MessageBox(0, "This will stop the debugger, continue?", "workbench", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  EndDebugging();
  return true;
}

void CWorkbenchDebugger::BringFrameForward() {
  CMainFrame* frame = app_.frame();
  // raise() does not restore a minimized window, so that comes first.
  if (frame->isMinimized()) frame->showNormal();
  frame->raise();
  frame->activateWindow();
}

DebugProject CWorkbenchDebugger::Project() {
  CProjectDoc* project = app_.project();
  return project ? DebugProject{project->projectDir(), project->settingsFilename()} : DebugProject{};
}

void CWorkbenchDebugger::SetWaitCursor(bool on) {
  // Qt stacks override cursors, so each call with true needs one with false.
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

void CWorkbenchDebugger::ClearTaskLists() {
  CloseDebugWindows();
  app_.frame()->taskList()->tasks().Clear();
  app_.frame()->taskList()->Refresh();
}

bool CWorkbenchDebugger::OpenTasksWindow() {
  CMainFrame* frame = app_.frame();
  // Source windows close with their frame's button; the others only hide.
  auto place = [frame](QWidget* window) {
    const bool source = dynamic_cast<DebugSourceView*>(window) != nullptr;
    const bool watch = dynamic_cast<WatchWindow*>(window) != nullptr;
    frame->PlaceWindow(window, source, source ? AreaPane::Source : watch ? AreaPane::Watch : AreaPane::Tasks);
  };
  windows_ = std::make_unique<DebugWindows>(frame, calls_, control_, place, &keeping_);
  windows_->UseOptions(options_);
  // A source window's place goes where an editor's does: one position shown.
  windows_->statusText = [frame](const QString& text) { frame->ShowPaneText(text); };
  windows_->inspectHelp = [] { ShowHelp(kHelpInspectVariable); };
  windows_->serverLost = [this] { ServerLost(); };
  windows_->taskChosen = [frame](std::int32_t task) {
    frame->taskList()->tasks().SelectDebugTask(task);
    frame->UpdateCommands();
  };
  CTaskListFrame* bar = frame->taskList();
  bar->chooseTyped = [this](const std::u16string& typed) {
    // The bar belongs to the frame and outlives the run, so its callbacks test windows_ at each
    // call; -1 stands for no task.
    if (!windows_) return -1;
    windows_->Bar().ChooseTyped(typed);
    return static_cast<int>(windows_->Bar().Current());
  };
  bar->taskPicked = [this](int task) {
    if (windows_) windows_->SelectTask(task);
  };
  frame->ShowDebugBars(3);
  app_.SetDebugging(true);
  return true;
}

void CWorkbenchDebugger::CloseDebugWindows() { windows_.reset(); }

void CWorkbenchDebugger::HideWatchWindow() {
  // Hidden, not destroyed: keeping_ holds the window for the next run.
  if (WatchWindow* watch = keeping_.ExistingWindow()) HideFramed(watch);
}

void CWorkbenchDebugger::HideDebugBars() {
  app_.frame()->HideDebugBars();
  app_.SetDebugging(false);
}

void CWorkbenchDebugger::FatalErrorExit(const std::string& text) {
  MessageBox(0, text.c_str(), "Fatal Error", MB_OK | MB_ICONERROR);
  // Ends the event loop with code 1, but only after the box is answered.
  QCoreApplication::exit(1);
}

void CWorkbenchDebugger::OnRuntimeError(const std::u16string& text) { app_.frame()->taskList()->OnRuntimeError(text); }

void CWorkbenchDebugger::OnTaskList(const kdm::TaskList& list) {
  app_.frame()->taskList()->OnTaskList(list);
  if (windows_) windows_->OnTaskList(list);
}

void CWorkbenchDebugger::OnMessage(const KdmMessage& message) {
  // Dispatching first lets the windows take in the message before their current task is read
  // below; it also calls OnTaskList and OnRuntimeError on this object.
  DispatchKdmMessage(message, windows_.get(), this);
  // A stop pauses its task and selects it in the windows: the Current Task
  // bar and the task commands follow.
  if (!windows_) return;
  CDebugTaskList& tasks = app_.frame()->taskList()->tasks();
  const std::int32_t current = windows_->Bar().Current();
  const ::CDebugTask* task = windows_->Run().Task(current);
  const bool stop = message.type == kdm::kTypeStop || message.type == kdm::kTypeStepStop;
  // At most one of the three branches runs. If the bar shows task 0 and a stop pauses task 1,
  // current is 1 and OnTaskStopped gets its offset and whether it can step out; other messages
  // only carry over a changed state or, failing that, a changed selection.
  if (stop && task && task->Paused()) {
    tasks.OnTaskStopped(current, task->stopOffset, task->canStepOut);
    BringFrameForward();
  } else if (task && task->state != tasks.GetDebugTaskState(current)) tasks.SetTaskState(current, task->state);
  else if (current != -1 && current != tasks.current()) tasks.SelectDebugTask(current);
  app_.frame()->UpdateCommands();
}

}  // namespace wb
