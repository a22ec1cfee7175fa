// The control commands of the call generator:
//   calls <lines> [count=N] [for=<time>] [keys=K,K,...] [ani=N] [dnis=N]
//         [gap=<time>] [think=<time>] [abandon=<time>] [hangup=<time>] [spread=<time>] [report=<file>]
//   calls-report | calls-stop
#include <cstdlib>
#include <sstream>

#include "control/call_generator.h"
#include "sim/calls_scenario.h"

namespace simboard {
namespace {

// Digits only, so a sign is refused, and nine at most, so the value fits even a 32-bit long. *out
// is left alone on failure.
bool Count(const std::string& text, long* out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::atol(text.c_str());
  return true;
}

// The plan of a "calls" command; "" or what is wrong with it.
std::string Plan(const Command& c, CallPlan* plan) {
  plan->lines = c.lines;
  for (const auto& [key, value] : c.named) {
    // Picks the plan's field for a time key, so that one parse below serves them all; null means
    // the key is not a time.
    int64_t* time = key == "for"       ? &plan->forMs
                    : key == "gap"     ? &plan->gapMs
                    : key == "think"   ? &plan->thinkMs
                    : key == "abandon" ? &plan->abandonMs
                    : key == "hangup"  ? &plan->hangupMs
                    : key == "spread"  ? &plan->spreadMs
                                       : nullptr;
    if (time) {
      if (!ParseTime(value, time)) return key + "= needs a time (2s, 1500ms)";
    } else if (key == "count" || key == "ani") {
      if (!Count(value, key == "count" ? &plan->count : &plan->firstAni)) return key + "= needs a number";
    } else if (key == "report") {
      // No final else is needed for unknown keys: ParseCommand lets through only those in the
      // verb's table.
      plan->reportPath = value;
    } else if (key == "dnis") {
      if (value.empty() || value.size() > 32 || value.find_first_not_of("0123456789") != std::string::npos)
        return "dnis= needs a number";
      plan->dnis = value;
    } else if (key == "keys") {
      // Each entry is the digits of one call, and the calls take turns through them. "1,,2" gives
      // three entries, the middle one empty: that call presses nothing.
      plan->keys.clear();
      std::stringstream in(value);
      for (std::string k; std::getline(in, k, ',');) {
        if (k.find_first_not_of("0123456789*#ABCD") != std::string::npos)
          return "'" + k + "' holds a character that is not a DTMF digit";
        plan->keys.push_back(k);
      }
    }
  }
  // Tested after the loop so that it holds for the plan's default too; with no time to be
  // answered, a ring would be abandoned as soon as its timer ran.
  if (plan->abandonMs <= 0) return "abandon= must be longer than 0";
  return {};
}

}  // namespace

std::string RunCallsCommand(const Command& c) {
  if (c.verb == "calls-report") return "ok " + CallsReportText(CallsReport());
  if (c.verb == "calls-stop") {
    StopCalls();
    return "ok";
  }
  CallPlan plan;
  std::string why = Plan(c, &plan);
  // StartCalls sees only a plan that parsed; its own refusal comes back in the same string, where
  // empty means started.
  if (why.empty()) why = StartCalls(plan);
  return why.empty() ? "ok" : "error: " + why;
}

}  // namespace simboard
