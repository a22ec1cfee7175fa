// The engine monitor window PYMMONITOR: the door of other threads and
// processes into the engine thread.
#pragma once
#include <cstdint>
#include "platform/wintypes.h"

constexpr UINT kMsgObjectResume = 1048, kMsgObjectError = 1049, kMsgPingReply = 1052,
               kMsgPing = 2024, kMsgWakeup = 2025, kMsgStop = 2026, kMsgKill = 2027,
               kMsgStartTask = 2028, kMsgServiceStop = 2029, kMsgTaskInfo = 2030,
               kMsgGuiEnable = 2031, kMsgLogText = 2032, kMsgHangup = 2035, kMsgHangupTask = 2036, kMsgSetVar = 2037, kMsgGetVar = 2038,
               kMsgSetVarW = 2039, kMsgGetVarW = 2040;
// Host window: the task list (pointer to a std::vector<TaskRow>, same process
// only) and one console cell by index (plain values, any process).
constexpr UINT kMsgTaskList = 2041, kMsgReadCell = 2042;
// A plug-in's answer to one generation of a task (pointer to a TaskWakeup,
// same process only).
constexpr UINT kMsgWakeupGen = 2043;
// The debugging build: a call of the debugger's to run on the engine thread
// (wParam points at it; same process only).
constexpr UINT kMsgDebugCall = 2044;
// The system's end-of-session question.
constexpr UINT kWmQueryEndSession = 0x0011;
constexpr UINT_PTR kIdleTimerId = 1239;

// Message 1048 carries the result text in lParam, made with new char16_t[]:
// the engine deletes it.
// Records passed by pointer (same process only).
struct TaskVarSet {
  std::int32_t task;
  std::int32_t var;
  const void* text;
};
struct TaskWakeup {
  std::int32_t task;
  std::uint32_t generation;
  const char16_t* text;
};
struct TaskVarGet {
  std::int32_t task;
  std::int32_t var;
  void* buffer;
  std::int32_t size;
};
struct StartTaskRecord {
  char16_t path[260];
  std::uint8_t argc;
  std::uint8_t pad[3];
  const char16_t* args[16];
  std::uint16_t taskNr;
};

bool CommandWindowOnPymStart();
HWND monitor_window();
// Messages of the modules above the core, handled on the engine thread as
// the window's own are; added while the libraries load, before the window
// exists. A message whose parameters carry pointers is refused from other
// processes.
using MonitorHandler = LRESULT (*)(WPARAM, LPARAM);
void monitor_add_handler(UINT msg, MonitorHandler handler, bool pointers = false);
UINT msg_proc_stop();
int start_task_message(StartTaskRecord* rec);
