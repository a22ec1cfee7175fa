// The hub plug-in: one network hub object per script task, created on the
// task's background thread, whose events end the task's waits. Shared by the
// plug-in's frame and its script functions.
#pragma once
#include "hubobj.h"

#include "platform/window.h"

#include <cstdint>
#include <string>

namespace hubplug {

constexpr int kMaxTasks = 4096;
// The class the plug-in creates, as its failure texts name it.
constexpr char kHubProgId[] = "Halvern.HubObj";

// Thread messages that end a background thread's wait; lParam is the result.
constexpr UINT kMsgMessageArrived = 40769;   // 0
constexpr UINT kMsgMessageWaitEnded = 40770;  // -2 time-out, -1 connection lost
constexpr UINT kMsgSemaphoreWaitEnded = 40771;   // 0 acquired, -1 connection lost

struct TaskInfo {
  IHubObj* hub = nullptr;
  IConnectionPoint* point = nullptr;
  IDispatch* sink = nullptr;
  DWORD cookie = 0;
  bool waitingForSemaphore = false;
  bool waitingForMessage = false;
  std::int16_t lastError = 0;
  std::string lastErrorText;   // what HubGetLastErrorString tells of lastError
  DWORD threadId = 0;
  HWND window = 0;   // the background thread's timer window
};

// The engine's callbacks, bound by name when the engine loads the plug-in.
struct Engine {
  int (*getpid)();
  int (*suspend)();
  int (*suspterm)(int line);
  int (*wakeupW)(int task, const char16_t* text);
  int (*hangup)(unsigned line);
  void (*pymlogW)(const char16_t* fmt, ...);
  void (*vid_writeW)(const char16_t* fmt, ...);
  int (*deventf)(void (*)());
  int (*ueventf)(void (*)());
  int (*hangup_t)(int task);
  int (*dtasknotify)(void (*)(const void* record));
  int (*settaskvarW)(int task, int var, const char16_t* text);
  int (*gettaskvarW)(int task, int var, char16_t* buffer, int size);
  int (*MaxStringLength)();
  int (*GetPymFileInt)(const char16_t* section, const char16_t* key);
  bool (*SetPymFileInt)(const char16_t* section, const char16_t* key, int value);
  bool (*GetPymFileBool)(const char16_t* section, const char16_t* key);
  bool (*SetPymFileBool)(const char16_t* section, const char16_t* key, bool value);
  const char16_t* (*GetPymFileString)(const char16_t* section, const char16_t* key);
  bool (*SetPymFileString)(const char16_t* section, const char16_t* key, const char16_t* value);
  int (*GetDefaultPymFileInt)(const char16_t* section, const char16_t* key);
  bool (*GetDefaultPymFileBool)(const char16_t* section, const char16_t* key);
  const char16_t* (*GetDefaultPymFileString)(const char16_t* section, const char16_t* key);
};
extern Engine g_engine;

void Log(const std::string& text);
bool Tracing();
void SetTracing(bool on);
// The calling background thread's record, or null (logged).
TaskInfo* GetTaskInfo();
// The task's hub object, created on its first use; null when it cannot be.
IHubObj* GetHub(TaskInfo* info);
// After a member failed, or the hub object could not be created: the task's
// last error with its text, and the "@E" line.
void ReportFailure(TaskInfo* info, HRESULT hr, const char* call);
// "@I" line of a member call when tracing.
void Trace(IHubObj* hub, const char* call, HRESULT hr);
// Sets the timer of a message wait on the thread's timer window.
bool StartMessageTimer(TaskInfo* info, int task, UINT ms);

}  // namespace hubplug
