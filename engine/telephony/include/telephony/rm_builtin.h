// Writing a resource builtin (Trunk, Media, Fax, Vr, Tts, Conf families).
// A builtin reads its arguments from g_call (engine/builtins.h), works on
// the current task's device of its resource type and follows one of three
// shapes:
//   C  a device command that completes later: the task is suspended until
//      the device's next state change (or the time-out) and gets "1"/"0";
//   S  a command that completes later only when the device says so;
//   Q  a query answered at once; its value is also kept as the element's
//      pending result so that the family's Wait builtin can return it.
// Example (shape C):
//   void bi_trunk_answer() {
//     rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& dev) {
//       return rm_step(static_cast<CTrunkDev&>(dev).Accept());
//     });
//   }
#pragma once
#include <functional>
#include <string>

#include "velim/enums.h"

class CDev;
class CPymDev;

// Outcome of a builtin's own step inside a shape.
enum class RmStep {
  Fail,       // the builtin's result is its failure value
  Go,         // go on (for shape C: suspend on the device)
  Suspended,  // the task is suspended already: end without a result of its own
};
inline RmStep rm_step(bool ok) { return ok ? RmStep::Go : RmStep::Fail; }

// Failure value of a result kind: "0", "-1" or the empty text.
enum class RmKind { Bool, Int, Str };
void rm_fail(RmKind kind);

// Step 1 of every shape: the task's device of the type (taken, opened or
// waited for). Null: the builtin ends; the failure value is set unless the
// task is suspended (then it runs again, or gets "0", when the device is
// ready).
CPymDev* rm_take(RESTYPE type, RmKind failKind = RmKind::Bool);
// The current task left the run list during this builtin (it waits for a
// device or a completion): its result comes at the resume.
bool rm_suspended();
// Another device the builtin needs (a media device for a trunk command):
// Go when the task has it, Suspended while it is opened, Fail otherwise.
RmStep rm_need_dev(RESTYPE type);

using RmCommandFn = RmStep (*)(CPymDev& elem, CDev& dev);
using RmPendingFn = RmStep (*)(CPymDev& elem, CDev& dev, bool* pending);
using RmBoolQuery = bool (*)(CPymDev& elem, CDev& dev, bool* value);
using RmIntQuery = bool (*)(CPymDev& elem, CDev& dev, int* value);
using RmStrQuery = bool (*)(CPymDev& elem, CDev& dev, std::string* value);  // ANSI

// Shape C: take, idle check, 'op' (checks and the device command), then
// wait_dev (type, timeout, true, stateWait). stateWait refuses the command
// in asynchronous mode (a wait for a state change).
void rm_command(RESTYPE type, RmCommandFn op, int timeout = -1, bool stateWait = false);
// Shape S: take, idle check, 'op', then wait_dev_pending (type, *pending);
// without pending the result is the op's own truth value.
void rm_command_pending(RESTYPE type, RmPendingFn op);
// Shape Q: take (idle check only with 'idle'), the query, result and
// pending result. Failures give "0", "-1" or "".
void rm_query_bool(RESTYPE type, RmBoolQuery q, bool idle = false);
void rm_query_int(RESTYPE type, RmIntQuery q, bool idle = false);
void rm_query_str(RESTYPE type, RmStrQuery q, bool idle = false);

// After a shape's own result: the same truth value kept as pending result.
void rm_ret_bool(CPymDev& elem, bool value);
void rm_ret_int(CPymDev& elem, int value);
void rm_ret_ansi(CPymDev& elem, const char* text);
// An ANSI text as the builtin's result (cut to [Task] MaxStringLength).
void bi_ret_ansi(const char* text);

// A warning: the running builtin's "@W" line, else a log warning.
void rm_warningf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// An error line stamped as written by 'task' (used outside its builtins).
void rm_task_error(int task, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A trace line stamped as written by 'task' (used outside its builtins).
void rm_task_trace(int task, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Runs 'step' as 'task', outside the builtin that runs: the errors it
// reports are error lines of 'task', not that builtin's failure.
bool rm_task_step(int task, const std::function<bool()>& step);

// Argument k (from 0) as an integer, or 'fallback' when it is not given.
int rm_arg_int(int k, int fallback);
// Termination digits of argument k: omitted or beginning with "+" means
// every DTMF key; any other text (the empty one too) is passed unchanged.
const char* rm_term_digits(int k);

// Resource type of a family builtin from its name's prefix (Trunk, Media,
// Fax, Vr, Tts, Conf); RESTYPE_Undefined for other names.
RESTYPE family_type(const char* builtinName);
// The running builtin's family type.
RESTYPE cur_family_type();

// Registration of the families, called from BiOrvelOnPymStart in this
// order. Each family lives in bi_<prefix>_*.cpp and defines its function;
// a family that lacks it fails the link.
void RegisterFamilyBuiltins();  // the generic members of all six families
void RegisterTrunkBuiltins();
void RegisterMediaBuiltins();
void RegisterRouteBuiltins();
void RegisterConfBuiltins();
void RegisterFaxBuiltins();
void RegisterTtsBuiltins();
void RegisterVrBuiltins();
