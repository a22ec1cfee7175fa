// The debugger in the main window: it runs the debugging run (server,
// runtime, KDM reader), places the run's windows in the document area, hands
// each KDM message to both the Current Task bar and the debug windows, and
// carries the task commands and the debugger's menu entries to them.
#pragma once
#include <QObject>
#include <memory>

#include "debugger/debug_manager.h"
#include "debugger/kdm_dispatch.h"
#include "debugger/kdm_qt_sink.h"
#include "debugger/server_watch.h"
#include "debugwin/debug_option_access.h"
#include "debugwinqt/debug_windows.h"
#include "shell_services.h"

namespace wb {

class CWorkbenchApp;

class CWorkbenchDebugger : public QObject, public DebuggerClient, public DebugShell, public KdmMainFrame {
 public:
  explicit CWorkbenchDebugger(CWorkbenchApp& app);
  ~CWorkbenchDebugger() override;

  // The run's windows; null without a run.
  DebugWindows* windows() const { return windows_.get(); }
  // The breakpoints and watches kept between runs, and the watch window.
  DebugKeeping& keeping() { return keeping_; }

  // DebuggerClient
  bool StartDebugging(const std::string& programPath) override;
  void EndDebugging() override;
  void DebugStop() override;
  void OnViewVariables() override;
  bool WatchVisible() const override;
  void ShowBreakpointsDialog() override;
  void ShowAutoBreakpointsDialog() override;
  void ShowLoadTaskDialog() override;
  void RefreshTasks() override;
  bool CallTask(TaskCall call, int task) override;
  void ToggleTasksWindow() override;
  void TasksCommand(int command) override;
  bool SourcesOpen() const override;
  bool SourceSelected() const override;
  bool TasksWindowVisible() const override;
  bool StopDebuggingFirst() override;
  bool ToggleFileBreakpoint(const std::string& path, int line) override;
  bool HasFileBreakpoint(const std::string& path, int line) override;
  void ServerLost() override;

  // DebugShell
  DebugProject Project() override;
  void SetWaitCursor(bool on) override;
  void ClearTaskLists() override;
  bool OpenTasksWindow() override;
  void CloseDebugWindows() override;
  void HideWatchWindow() override;
  void HideDebugBars() override;
  void FatalErrorExit(const std::string& text) override;
  KdmSink& MessageSink() override { return sink_; }
  void WatchServer(int socket) override;

  // KdmMainFrame: the task lists go to the bar and the windows alike.
  void OnRuntimeError(const std::u16string& text) override;
  void OnTaskList(const kdm::TaskList& list) override;

 private:
  void OnMessage(const KdmMessage& message);
  bool ShowSource(std::int32_t task, int file, int line);
  // A stopped task brings the main window forward.
  void BringFrameForward();

  CWorkbenchApp& app_;
  RegistryDebugOptions stored_;
  ServerDebugOptions options_;
  ServerDebugCalls calls_;
  ServerRunControl control_;
  QtKdmSink sink_;
  DebugKeeping keeping_{calls_};
  std::unique_ptr<DebugWindows> windows_;
  std::unique_ptr<ServerHangupWatch> serverWatch_;
  // The lost server was told of in this run.
  bool lostTold_ = false;
  CDebugManager manager_;
};

}  // namespace wb
