// Programs with objects of the sample class, run by the engine of the
// test's process: its type information and its events.
#pragma once

struct RunDir;
struct TaskContext;

// The sample class's type information, copied into the run folder for
// programs that declare its objects.
void copy_sample_typeinfo(RunDir& d);
// Fires the first event the task's program handles, with two numbers, as
// its object's event source would on the engine's thread.
void fire_first_event(TaskContext* t);
