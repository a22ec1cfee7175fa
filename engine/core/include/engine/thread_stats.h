// Times and priorities of the engine's threads as the Threads and Set
// Priorities dialogs show and set them. Thread priorities are the engine's
// numbers (-15, -2, -1, 0, 1, 2, 15) over the system's nice values.
#pragma once
#include <cstdint>
#include <string>

struct ThreadTimes {
  bool ok = false;
  std::int64_t startMs = 0;   // wall-clock creation time, milliseconds since the epoch
  std::int64_t userMs = 0, kernelMs = 0;
  int nice = 0;
};

ThreadTimes thread_times(unsigned long tid);
// "%02d/%02d/%02d %02d:%02d:%02d.%02d": month, day, year, time, hundredths.
std::string format_creation_time(std::int64_t epochMs);
// CPU of the last interval as "%lu ms %ld %%", the share capped at 100.
std::string format_cpu(std::int64_t usedMs, std::int64_t intervalMs);

int nice_of_thread_priority(int priority);
int thread_priority_of_nice(int nice);
std::string thread_priority_name(int priority);
// Priority classes: 64 idle, 32 normal, 128 high, 256 realtime.
int nice_of_class(int priorityClass);
int class_of_nice(int nice);
std::string priority_class_name(int priorityClass);
bool set_thread_nice(unsigned long tid, int nice);

// Start step: the process class and the engine thread's priority from [Prio].
// Raising them needs privileges the engine may lack: each refusal is a
// warning, given once per process, and the engine runs on as it is.
void apply_engine_priorities();
// A refused priority change: logged now when the log is open, else kept until
// write_priority_warnings (a later start step).
void priority_warning(const std::string& text);
void write_priority_warnings();
