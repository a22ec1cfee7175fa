// The debugger's shared values: breakpoint and option kinds, the breakpoint
// record, task states, debug-event kinds and the result codes every party
// passes on unchanged.
#pragma once
#include <cstdint>

namespace dbg {

enum BreakpointType : std::int32_t {
  kBreakpointTypeUndefined = 0,
  kBreakpointTypeFree = 1,
  kBreakpointTypeLine = 2,
  kBreakpointTypeVar = 3,
};

enum DbgOption : std::int32_t {
  kDbgOptUndefined = 0,
  kDbgOptBreakOnBiFail = 1,
  kDbgOptBreakOnVarTruncate = 2,
  kDbgOptBreakOnIndexRange = 3,
  kDbgOptBreakOnRestart = 4,
  kDbgOptNewTasksPaused = 5,
};
inline constexpr int kDbgOptionCount = 6;  // values 0 to 5

// Passed by address to the library's DbgSetBreakPoint and DbgClearBreakpoint.
struct BreakpointSpec {
  std::int32_t type;    // BreakpointType
  std::int32_t task;
  std::int32_t offset;  // a line mark of the task's program (line breakpoints)
  std::int32_t var;     // variable number (variable breakpoints)
};
static_assert(sizeof(BreakpointSpec) == 16);

enum DbgTaskState : std::int32_t {
  kTaskNone = 0,
  kTaskExecuting = 1,
  kTaskPaused = 2,
  kTaskSteppingInto = 3,
  kTaskSteppingOut = 4,
  kTaskSteppingNext = 5,
  kTaskStopped = 6,
  kTaskKilled = 7,
};

enum DebugEventKind : std::uint32_t {
  kEventCallStack = 1,
  kEventBuiltinError = 2,
  kEventVarTruncated = 3,
  kEventVarChanged = 4,
  kEventIndexRange = 5,
};

// Results. The library's own: 0 success, -1 bad arguments, 30 no runtime
// running to ask, 31 not supported by this engine; StartTask and LoadTask
// also pass on the engine's load and start errors (2 program not found, 3
// not a valid program, 4 no memory, 6 no free task). The server's: 20 the
// library lacks the export, 29 no memory. The workbench's: 901 no server,
// 902 the call to the server failed (the server is lost), 903 a required
// argument is missing.
enum DbgResult : std::int32_t {
  kDbgOk = 0,
  kDbgBadArgs = -1,
  kDbgNoExport = 20,
  kDbgNoRuntime = 30,
  kDbgNotSupported = 31,
  kDbgNoMemory = 29,
  kDbgNoServer = 901,
  kDbgCallFailed = 902,
  kDbgNullArgument = 903,
};

// Text buffers of GetVarValue and GetArrayValue, in UTF-16 code units.
inline constexpr std::size_t kValueBufferUnits = 65536;

}  // namespace dbg
