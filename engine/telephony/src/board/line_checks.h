// The checks every direct board builtin runs on its line argument, the
// ways a task waits on a line, and the read/write block built from a line's
// settings. Engine thread only.
#pragma once
#include <cstdint>

#include "engine/task.h"
#include "rwb.h"

// The line (1 .. line count), or 0 after the error has been reported and the
// result set. 0 stands for the task's own line.
unsigned sc_check_line(long line);
// ... and no task waits on it.
unsigned sc_check_free_line(long line);
// ... and no background play runs on it.
unsigned sc_check_play_line(long line);

// The current task waits for the end of the line's operation; with a file,
// that file is closed at the end.
void sc_wait_line(TaskContext* t, unsigned line);
void sc_wait_line_file(TaskContext* t, unsigned line, int fd);
// The task waits for a transition (of 'mask', or any report), for at most
// 'seconds' when not 0; it resumes with "7" when the time runs out.
void sc_wait_line_timed(TaskContext* t, unsigned line, long seconds);
void sc_wait_line_trans(TaskContext* t, unsigned line, long seconds, std::uint32_t mask);
// The line's waiting task leaves it and resumes with 'result'.
void sc_resume_line(unsigned line, long result);

// Bit 0: a task waits on the line; bit 1: a background play runs on it.
unsigned sc_line_status(unsigned line);
Rwb& sc_make_rwb(unsigned line, int fd);
