// The call trace: with the switch on, each script call and each call of a
// data-access member writes one "@C" line, together a replayable program.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "com/variant.h"

namespace dbp {

extern std::atomic<bool> g_trace;
// Serial numbers shared by wrappers, traced variables and variable arrays.
unsigned long NextSerial();
// Passes over serials a traced path would have given its holders, so that
// later names are the same whichever path ran.
void SkipSerials(unsigned long n);

bool Tracing();
void TraceLine(const char16_t* fmt, ...);
void TraceCall(const char* function, const std::vector<std::u16string>& args);
// Declares a traced variable holding the value; its name, " " for an omitted
// argument, or nothing when the trace is off or the name cannot be made.
std::optional<std::u16string> AssignVariant(const VARIANT& v);

}  // namespace dbp
