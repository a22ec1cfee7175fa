// Builtin steps (expr_ops.h): a builtin that runs in place on the stack (its
// stack form) with the pushes of its arguments, and the assignment and pop
// of its result where they follow, as one step; the interpreter runs them,
// and so does a loop run as one.
#pragma once
#include <cstdint>

#include "engine/task.h"

namespace quick {

enum class BuiltinRun : std::uint8_t {
  Ran,    // the values pushed, the builtin run, its result stored where the step stores it
  Unrun,  // nothing done: a value cannot be pushed whole, or the builtin cannot run here
  Plain,  // the values pushed; the builtin runs as its own instruction at 'next'
};

// How a builtin step went: where control goes on, and the variable a result
// was stored in and whether its room cut it.
struct BuiltinEnd {
  BuiltinRun how;
  std::uint32_t next;
  unsigned var;
  bool cut;
};

// Runs the builtin step whose micro-code starts at 'room' (its Room). In a
// loop run as one ('inLoop') the step runs whole or not at all.
BuiltinEnd run_builtin_step(TaskContext* t, const ExprOp* room, bool inLoop);

}  // namespace quick
