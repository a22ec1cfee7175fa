// The plug-ins' task library: one background thread per script task, so a
// script function whose work blocks runs off the engine thread while its
// task waits. The function copies its arguments, suspends the task and
// releases the thread; the thread runs the worker and wakes the task with
// the worker's result text.
#pragma once
#include "platform/wintypes.h"

#include <string>

constexpr int MT_MAX_TASKS = 4096;
constexpr int MT_MAX_ARGS = 16;
// Results are cut to this many characters.
constexpr std::size_t MT_MAX_RESULT = 65536;

// The engine's callbacks the library uses, bound by the plug-in.
struct MtEngine {
  int (*getpid)();
  int (*suspend)();
  int (*wakeupW)(int task, const char16_t* text);
  void (*pymlogW)(const char16_t* text);
  int (*GetPymFileInt)(const char16_t* section, const char16_t* key);
};
void MtSetEngine(const MtEngine& engine);

// Runs on the task's background thread; writes the call's result.
using MtWorker = void (*)(int argc, const std::u16string* argv, std::u16string& result);

// Error codes as the script sees them.
enum MtError {
  MT_ERR_MEMORY = -1,
  MT_ERR_TASK = -2,
  MT_ERR_EVENT = -3,
  MT_ERR_THREAD = -4,
  MT_ERR_SET_EVENT = -5,
  MT_ERR_WAIT = -6,
  MT_ERR_RESET = -7,
  MT_ERR_BUSY = -8,   // the task number's previous call still runs
  MT_ERR_ARGS = -9,
};

int MtPrepareCall(int argc, const char16_t** argv, int task, MtWorker worker);
void MtWakeThread(int task);
// The task whose background thread has this id, or -1.
int MtFindTask(DWORD threadId);
// A task of this number ended (engine thread): a call of it that still runs
// gives its result to nobody.
void MtTaskEnded(int task);
// The body of every slow script function: prepares the call, suspends the
// task and releases its thread; an error code as text when the call cannot
// be made (the task is not suspended then).
const char16_t* MtSlowCall(int argc, const char16_t** argv, MtWorker worker, std::u16string& errorText);
