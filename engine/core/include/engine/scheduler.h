// The scheduler loop, the tenth-second clock and the sleep list.
#pragma once
#include <cstdint>
#include "engine/task.h"

// Runs the tasks until engine_leave_loop is called.
void engine_main_loop();
// The loop ends when it next looks at its messages.
void engine_leave_loop();
// One instruction of each runnable task; returns the instructions run.
std::uint32_t schedule_pass();
// 'passes' passes (a lone task runs them in one stretch, or up to
// 'loneStretch' instructions when that is more); returns the instructions run.
std::uint32_t schedule_passes(std::uint32_t passes, std::uint32_t loneStretch = 0);
void pump_messages();
// A task now waits for work another thread does and hands back with a
// message: should the loop go idle soon, it looks out for that message
// for a short while before sleeping.
void expect_handback();
std::int64_t tenth_clock();
void task_sleep(TaskContext* t, std::uint32_t tenths, WakeCallback cb);
bool InsertTaskIntoSleepingTaskList(TaskContext* t, std::int64_t wake);
// Takes a task off the sleep list (list_unlink does this for a sleeping task).
void sleep_list_remove(TaskContext* t);
// Empties the sleep list without waking anyone.
void sleep_list_clear();
void wake_due(std::int64_t now);
void SetTimeWakeupr(std::uint32_t tenths);
void TimerOnPymStop();
std::uint32_t loop_tick();
