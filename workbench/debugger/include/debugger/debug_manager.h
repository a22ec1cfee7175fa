// The debug run manager: starts a debugging run of one compiled program in
// its own debugger server, with the project's settings file, and ends it.
// It owns the KDM pipe and its reader; what the run needs of the rest of
// the workbench (its lists, windows, bars, cursor and fatal exit) it asks
// through DebugShell.
#pragma once
#include <cstdint>
#include <string>

#include "debugger/debug_options.h"
#include "debugger/kdm_reader.h"

struct DebugProject {
  std::string directory;     // the project's folder
  std::string settingsName;  // its settings file, relative to the folder ("name.pym")
};

class DebugShell {
 public:
  virtual ~DebugShell() = default;
  virtual DebugProject Project() = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Empties the main frame's task and program lists.
  virtual void ClearTaskLists() = 0;
  // Opens the Tasks window of the run; false when it cannot be made.
  virtual bool OpenTasksWindow() = 0;
  // Closes the Tasks window and the debug source windows without asking.
  virtual void CloseDebugWindows() = 0;
  virtual void HideWatchWindow() = 0;
  virtual void HideDebugBars() = 0;
  // "Fatal Error" with the text, then the program ends with code 1.
  virtual void FatalErrorExit(const std::string& text) = 0;
  // Where the run's KDM messages go (to the user interface thread).
  virtual KdmSink& MessageSink() = 0;
  // Watches the server's end of the connection for the run (the socket),
  // or stops watching (-1) before the connection ends.
  virtual void WatchServer(int socket) { (void)socket; }
};

// The compiled program of a source: its file name's extension replaced by
// ".kx" (appended when it has none); dots in folder names stay.
std::string CompiledProgramName(const std::string& programPath);

class CDebugManager {
 public:
  CDebugManager(DebugShell& shell, DebugOptionSource& options);
  ~CDebugManager();
  CDebugManager(const CDebugManager&) = delete;
  CDebugManager& operator=(const CDebugManager&) = delete;

  void StartDebugging(const std::string& programPath);
  void EndDebugging();
  void SendDebugOptions();
  // The reader met a message it cannot take: the text is shown and the run ends.
  void EndRunWithMessage(const std::string& text);

  bool ServerConnected() const { return serverConnected_; }
  bool DebuggingActive() const { return debuggingActive_; }
  std::int32_t MaxMessageBytes() const { return maxMsgBytes_; }

 private:
  bool OpenPipe();
  void ClosePipe();

  DebugShell& shell_;
  DebugOptionSource& options_;
  bool serverConnected_ = false;
  bool debuggingActive_ = false;
  int pipeRead_ = -1, pipeWrite_ = -1;
  std::int32_t maxMsgBytes_ = 0;
  KdmReader reader_;
};
