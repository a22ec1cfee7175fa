// How a script call leaves the engine thread: the exported function copies
// its arguments, suspends the task and queues the call on the worker of the
// task's connection; the worker runs the body under the lock rule and wakes
// the task with the result text. Calls that touch no database run at once.
#pragma once
#include <string>
#include <vector>

#include "plugin_state.h"

namespace dbp {

class CPYMTask;

// One call as its body sees it.
struct Call {
  const char* function = nullptr;
  int task = -1;
  std::vector<std::u16string> args;
  bool wake = true;
  std::size_t argc() const { return args.size(); }
  const std::u16string* Arg(std::size_t i) const { return i < args.size() ? &args[i] : nullptr; }
  // Joins argument 'first' with arguments 'from' onwards.
  std::u16string Joined(std::size_t first, std::size_t from) const;
  // Early wake: the operation woke the task already.
  void Woken(bool woken) {
    if (woken) wake = false;
  }
};

using Body = std::u16string (*)(Call& c);

// "0" for 1, else the negated code.
std::u16string Result(int code);
int CheckGlobalData(int task);
// The task's state; takes the plug-in lock first.
int TaskState(Call& c, CPYMTask** out);
// Copies a value into a call's result under the length rule.
std::u16string SetReturnValue(const std::u16string& value);

// Calls queued or running on workers.
int RunningCalls();

// Engine-thread entry of a background function; the immediate result.
const char16_t* StartBackground(const char* function, Body body, int argc, const char16_t** argv);
// A background function that touches no database, run on the engine thread;
// the result the task would have been woken with.
const char16_t* RunAtOnce(const char* function, Body body, int argc, const char16_t** argv);
// The body as a worker runs it (also exported as ThreadMain_ entries).
const char16_t* RunBody(const char* function, Body body, int task, int argc, const char16_t** argv, char16_t* buffer,
                        int* wake);
// Engine-thread entry of a synchronous function.
const char16_t* RunSynchronous(const char* function, Body body, int argc, const char16_t** argv);

}  // namespace dbp
