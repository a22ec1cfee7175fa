// The runtime's callbacks this plug-in binds by name, and the log line
// writer every message goes through.
#pragma once
#include <string>

namespace dbp {

struct TaskNotify {
  int event;
  int task;
};

struct Runtime {
  int (*getpid)();
  int (*suspend)();
  int (*suspterm)(int line);
  int (*wakeupW)(int task, const char16_t* text);
  int (*hangup)(int line);
  void (*pymlogW)(const char16_t* text);
  void (*vid_writeW)(const char16_t* text);
  int (*deventf)(void (*fn)());
  int (*ueventf)(void (*fn)());
  int (*hangup_t)(int task);
  int (*dtasknotify)(void (*fn)(const TaskNotify*));
  int (*settaskvarW)(int task, int var, const char16_t* text);
  int (*gettaskvarW)(int task, int var, char16_t* buffer, int size);
};
extern Runtime g_rt;

// Loads the runtime library by path and binds the callbacks in order; a name
// the runtime lacks gets the fallback that says the runtime is too old.
// False when the library cannot be loaded.
bool BindRuntime(const std::u16string& path);

// One line to the runtime log (the runtime stamps it and cuts it at 254
// characters).
void LogLine(const std::u16string& text);
// From here on lines are dropped (the runtime may be gone at unload).
void SilenceLog();
// The same line on the runtime's console.
void ConsoleLine(const std::u16string& text);

}  // namespace dbp
