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
// The ANSI calls' argument buffers hold this many bytes and the terminator.
constexpr std::size_t MT_MAX_ANSI_ARG = 127;

// The engine's callbacks the library uses, bound by the plug-in. An ANSI
// plug-in gives wakeup and pymlog instead of their wide forms, and no
// settings reader.
struct MtEngine {
  int (*getpid)();
  int (*suspend)();
  int (*wakeupW)(int task, const char16_t* text);
  void (*pymlogW)(const char16_t* fmt, ...);
  int (*GetPymFileInt)(const char16_t* section, const char16_t* key);
  int (*wakeup)(int task, const char* text) = nullptr;
  void (*pymlog)(const char* format, ...) = nullptr;
  // When the engine offers them, a call's answer goes to the generation of
  // the task that made it, never to a later task given the same number.
  unsigned (*gettaskgen)(int task) = nullptr;
  int (*wakeupGenW)(int task, unsigned generation, const char16_t* text) = nullptr;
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
// The same for an ANSI plug-in: arguments of at most MT_MAX_ANSI_ARG bytes;
// the worker sees them and writes its result as UTF-16.
const char* MtSlowCallA(int argc, const char** argv, MtWorker worker, std::string& errorText);
