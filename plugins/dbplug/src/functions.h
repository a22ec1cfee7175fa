// Bodies of the script functions, one per row of the function table, and
// the helpers they share.
#pragma once
#include <string>

#include "objects.h"
#include "script_calls.h"

namespace dbp {

#define DBP_ROW(name, kind) std::u16string Body_##name(Call& c);
#define DBP_SYNC(name, kind) std::u16string Body_##name(Call& c);
#include "function_rows.inc"
#undef DBP_ROW
#undef DBP_SYNC
std::u16string Body_ASCancelUpdate(Call& c);

// Takes the lock and finds the task's current object of a kind.
int CurrentConn(Call& c, CPYMTask** task, CADOConn** out);
int CurrentRs(Call& c, CPYMTask** task, CADORs** out);
int CurrentCmd(Call& c, CPYMTask** task, CADOCmd** out);
int ArgCountError(const Call& c, const char16_t* fmt, ...);
bool Blank(const std::u16string& s);

}  // namespace dbp
