// Builtin modules of the runtime: their start and stop steps, the script
// buffers other modules read and write, and the release of what a task holds.
#pragma once
#include <cstdint>

struct TaskContext;

bool BiBufOnPymStart();      // also installs the text, bit and general builtins
void BiBufOnPymStop();
bool TimerOnPymStart();      // task, date, time and interval-timer builtins
bool BiGlbOnPymStart();
void BiGlbOnPymStop();
bool BiGlbxOnPymStart();
void BiGlbxOnPymStop();
bool BiMsgOnPymStart();
void BiMsgOnPymStop();
bool BiSemOnPymStart();
void BiSemOnPymStop();
bool BiSemxOnPymStart();
void BiSemxOnPymStop();
bool BiGrpOnPymStart();
void BiGrpOnPymStop();

constexpr int kScriptBufferBytes = 4096;
// The 4096 bytes of buffer n, or null when n is not a valid buffer number.
std::uint8_t* buf_address(int n);

// Modules holding per-task resources (files, tables, buffers) add a hook; the
// hooks run at task end between the message queue and the hunt groups.
using TaskReleaseHook = void (*)(int taskNr);
void runtime_add_release_hook(TaskReleaseHook hook);
// Gives back everything the task holds: semaphores, messages, the hooks above,
// hunt groups, its named semaphore and its task name, in that order.
void runtime_task_release(TaskContext* t);

// Per-module release steps (called in order by runtime_task_release).
void sem_release_task(int taskNr);
void msg_release_task(int taskNr);
void buf_release_task(int taskNr);
void grp_release_task(int taskNr);
void semx_release_task(int taskNr);
void msg_clear_name(int taskNr);

// A task named as the message builtins take it: a number, or a task name;
// -1 when it names no task.
int msg_resolve_task(const char16_t* text);
// The interval timer of a task slot starts afresh.
void timer_release_task(int taskNr);
// Whole seconds since the task's interval timer started; -1 when it never did.
long timer_elapsed_secs(int taskNr);
