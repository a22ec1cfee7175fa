// The workbench's one connection to a debugger server (services/debugsvr):
// the server process of the current run, started over a socket pair, and
// the calls that go to it. Every call answers one code: the library's own
// result passed on unchanged, dbg::kDbgNoServer (901) without a server,
// dbg::kDbgCallFailed (902) when the socket broke or the server did not
// answer in time (the server is then lost), dbg::kDbgNullArgument (903)
// for a missing required argument.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debugwire/calls.h"
#include "debugwire/dbg_types.h"

class CDebugClient {
 public:
  CDebugClient();
  ~CDebugClient();
  CDebugClient(const CDebugClient&) = delete;
  CDebugClient& operator=(const CDebugClient&) = delete;

  // The server program; by default debugsvr beside the running program.
  void SetServerProgram(std::string path) { program_ = std::move(path); }
  // How long a call waits for its answer, and the stop (which waits for
  // the runtime's end).
  void SetTimeouts(int callMs, int stopMs);

  // Starts a server and waits for its word on its object; true only when
  // it has just made one (false when one exists or the creation failed, in
  // which case no server process is left).
  bool Create();
  bool Exists() const { return sock_ >= 0; }
  // The server's process id, -1 without one.
  int ServerProcessId() const;
  // This end of the connection (-1 without a server), for watching it close.
  int Socket() const { return sock_; }
  // Ends the connection; the server then stops its runtime and ends.
  void Release();

  // One call (debugwire/calls.h); 'out' receives the method's out value.
  std::int32_t Call(dbgwire::Method method, std::vector<dbgwire::Value> args,
                    std::optional<dbgwire::Value>* out = nullptr, int passFd = -1);

  std::int32_t GetTaskInfo();
  std::int32_t StartTask(const char16_t* name, const std::vector<std::u16string>& args);
  std::int32_t ClearAllBreakpoints();
  std::int32_t BreakAllTasks();
  std::int32_t GetNrTasks();
  std::int32_t GetTaskState(std::int32_t task);

 private:
  std::int32_t Lost();
  void EndProcess();

  std::string program_;
  int sock_ = -1;
  void* process_ = nullptr;
  bool lost_ = false;
  int callMs_, stopMs_;
};

// The process-wide client the free functions below call through.
CDebugClient& DebugClient();

bool DebugCreateServer();
std::int32_t DebugStartRuntime(const char16_t* settingsFile);
std::int32_t DebugStart(const char16_t* currentDir, std::int32_t processId, int pipeWriteFd, std::int32_t* maxMsgBytes);
// DebuggerStop on the server, then the connection ends (901 without one).
std::int32_t DebugStop();
std::int32_t DebugLoadTask(const char16_t* name, std::int32_t count, const char16_t* const* args, bool paused);
std::int32_t DebugSetBreakpoint(const dbg::BreakpointSpec* spec);
std::int32_t DebugClearBreakpoint(const dbg::BreakpointSpec* spec);
std::int32_t DebugResumeTask(std::int32_t task);
std::int32_t DebugStepNext(std::int32_t task);
std::int32_t DebugStepInto(std::int32_t task);
std::int32_t DebugStepOut(std::int32_t task);
std::int32_t DebugBreakTask(std::int32_t task);
std::int32_t DebugGetStack(std::int32_t task);
std::int32_t DebugKillTask(std::int32_t task);
std::int32_t DebugRestartTask(std::int32_t task);
std::int32_t DebugSetOption(std::int32_t option, std::int32_t value);
std::int32_t DebugGetOption(std::int32_t option, std::int32_t* value);
// Copy the value into 'buffer' (dbg::kValueBufferUnits code units, always
// terminated); when the call itself fails the buffer is left as it was.
std::int32_t DebugGetVarValue(std::int32_t task, std::int32_t var, char16_t* buffer);
std::int32_t DebugGetArrayValue(std::int32_t task, std::int32_t array, std::int32_t element, char16_t* buffer);
