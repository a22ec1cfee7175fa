// What the debugger tells the workbench about tasks, built from the
// engine's own records: stop records, task lists, debug events with the
// call stack, and the values of variables and array elements.
#pragma once
#include <cstdint>
#include <string>

#include "debugwire/kdm.h"

struct TaskContext;

namespace dbgengine {

void SendStop(TaskContext* t, kdm::MessageType type, std::uint32_t mark);
void SendTaskList();
void SendRuntimeError(const std::u16string& text);
// An event of 'kind' for the task where it stands now.
void SendEvent(TaskContext* t, std::uint32_t kind, std::int32_t number, std::int32_t index,
               const std::u16string& text);
// The number of frames of the task's call stack, the program body's included.
std::int32_t StackDepth(TaskContext* t);

// Copies a value into a buffer of dbg::kValueBufferUnits code units.
std::int32_t VarValue(std::int32_t task, std::int32_t var, char16_t* out);
std::int32_t ArrayValue(std::int32_t task, std::int32_t array, std::int32_t element, char16_t* out);
std::u16string VarText(TaskContext* t, unsigned var);

}  // namespace dbgengine
