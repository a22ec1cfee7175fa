// The p-code interpreter: one instruction of one task per call.
#pragma once
#include "engine/task.h"

void run_instruction(TaskContext* t);
const char* opcode_name(unsigned code);
