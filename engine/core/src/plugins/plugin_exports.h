// Callbacks the engine exports for plug-ins, bound by name. The task-number
// callback is named rll_getpid: a global "getpid" would replace the C
// library's for the whole process.
#pragma once
#include "plugin_interface.h"

extern "C" {
int rll_getpid();
int suspend();
int wakeup(int task, const char* result);
int wakeupW(int task, const char16_t* result);
int hangup_t(int task);
void pymlog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void pymlogW(const char16_t* text);
int settaskvar(int task, int var, const char* text);
int settaskvarW(int task, int var, const char16_t* text);
int gettaskvar(int task, int var, char* buffer, int size);
int gettaskvarW(int task, int var, char16_t* buffer, int size);
int deventf(PluginEventFn fn);
int ueventf(PluginEventFn fn);
int dtasknotify(PluginNotifyFn fn);
}
