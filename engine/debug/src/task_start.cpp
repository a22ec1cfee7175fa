/*
 * Loads a program, makes its task and pushes the arguments onto it, giving back the first error
 * met.
 */
#include "task_start.h"

#include <string>
#include <vector>

#include "debugwire/dbg_types.h"
#include "engine/task.h"
#include "task_control.h"

namespace dbgengine {

std::int32_t StartTask(const char16_t* name, std::int32_t count, const char16_t* const* args, int hold) {
  if (!name || count < 0 || (count > 0 && !args)) return dbg::kDbgBadArgs;
  std::vector<std::u16string> list;
  for (std::int32_t i = 0; i < count; ++i) list.emplace_back(args[i] ? args[i] : u"");
  std::u16string program = name;
  LoadedProgram* p = nullptr;
  if (int r = load_program(program, &p)) return r;
  HoldNextTask(hold);
  TaskContext* t = nullptr;
  if (int r = MakeTask(p, &t, -1)) {
    // Withdraws a request the failed start may not have used up, which would otherwise fall on the
    // next task made.
    HoldNextTask(-1);
    return r;
  }
  return task_push_args(t, program, list) ? dbg::kDbgOk : dbg::kDbgBadArgs;
}

}  // namespace dbgengine
