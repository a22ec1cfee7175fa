// Callbacks the engine exports for plug-ins, bound by name through the
// engine's own export table. The task-number callback is rll_getpid in the
// library and "getpid" in the table only: a global "getpid" would replace the
// C library's for the whole process.
#pragma once
#include "plugin_interface.h"

extern "C" {
int rll_getpid();
int suspend();
int wakeup(int task, const char* result);
int wakeupW(int task, const char16_t* result);
// The generation of the task of that number (engine thread, from the
// plug-in function the task calls); an answer given with
// wakeupGenW reaches that task only while it has that generation.
unsigned gettaskgen(int task);
int wakeupGenW(int task, unsigned generation, const char16_t* result);
int hangup_t(int task);
void pymlog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void pymlogW(const char16_t* fmt, ...);
void vid_write(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void vid_writeW(const char16_t* fmt, ...);
int suspterm(int line);
int hangup(int line);
int settaskvar(int task, int var, const char* text);
int settaskvarW(int task, int var, const char16_t* text);
int gettaskvar(int task, int var, char* buffer, int size);
int gettaskvarW(int task, int var, char16_t* buffer, int size);
int deventf(PluginEventFn fn);
int ueventf(PluginEventFn fn);
int dtasknotify(PluginNotifyFn fn);
}
