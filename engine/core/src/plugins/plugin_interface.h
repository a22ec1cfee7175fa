// Plug-ins: shared libraries that add script functions, numbered across all
// loaded plug-ins and called from calltsr / calltsrw.
#pragma once
#include <cstdint>
#include <string>

// One row of a plug-in's function table; pointers have native width.
struct RLLFUNCINFO {
  std::int32_t kind;     // n >= 0 arguments, or one of the kinds below
  const char* name;
  std::uint32_t check;   // read by the compiler only
  std::uint32_t secret;  // bit i: argument i+1 is written masked in traces
};
constexpr std::int32_t VAR_ARGS = -1, ENTRY_FUNC = -2, EXIT_FUNC = -3;

// Record given to the task-notify functions.
struct TaskNotifyRecord {
  std::int32_t event;    // 2 task ended, 0x8000 line hung up
  std::int32_t task;
  char16_t program[9];
};
constexpr std::int32_t kNotifyTaskEnd = 2, kNotifyHangup = 0x8000;

bool RLLOnPymStart();
bool rll_load(const std::string& path, int index);
void rll_unload_all();
void rll_call(unsigned n);
int rll_check_library(int index, std::string* kind, std::u16string* version);
std::string plugin_function_name(int n);
bool in_plugin();
std::string current_plugin_function_name();

bool rll_on_engine_thread();
// Hang-up addressed to a task: -1 for no such task, else 0 or 1.
int rll_hangup_task(int n);
// Hang-up of a board line (engine thread): 0, or -1 for no such line.
int rll_hangup_line(unsigned line);

// Registrations of plug-ins for events.
using PluginEventFn = void (*)();
using PluginNotifyFn = void (*)(const TaskNotifyRecord*);
void notify_task_event(const TaskNotifyRecord* record);
void device_event_hook();
void plugin_events_reset();
