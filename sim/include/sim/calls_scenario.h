// The call generator of the simulated board (exported by libsimboard.so):
// callers that ring analog lines one call after another, press their keys
// once the first prompt has played and wait for the application to hang up,
// with the timings of every call. The control socket's "calls",
// "calls-report" and "calls-stop" commands drive it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace simboard {

struct CallPlan {
  std::vector<int> lines;
  // Calls to see answered in all; 0: place calls for 'forMs' instead.
  long count = 0;
  int64_t forMs = 0;  // real time
  // Keys of the callers in turn; "" presses none.
  std::vector<std::string> keys = {"12#", "4711#", "9#", "305#", "#", "8642#", "77#", "1#"};
  long firstAni = 5551001;  // the n-th call comes from firstAni + n - 1
  std::string dnis = "800";
  int64_t gapMs = 300;        // real time after a hang-up before the line rings again
  int64_t thinkMs = 200;      // after the first prompt ended, before the keys
  int64_t abandonMs = 20000;  // an unanswered caller gives up (and rings again later)
  int64_t hangupMs = 0;       // the caller hangs up this long after its keys; 0: never
  int64_t spreadMs = 0;       // the lines' first rings spread evenly over this time
  std::string reportPath;     // where the report goes once the calls are over ("": nowhere)
};

// Starts the callers on the plan's lines (analog lines only); "" or the
// reason nothing was started. A generator that runs already is replaced.
std::string StartCalls(const CallPlan& plan);
// The callers stop at once: a ringing call rings off, a call that is up
// is left to the application.
void StopCalls();

struct CallReport {
  bool running = false;
  long placed = 0, answered = 0, completed = 0, abandoned = 0, callerHangups = 0;
  double elapsedS = 0;      // real time from the first ring to the last call's end (or now)
  double simulatedS = 0;    // the same on the board's clock
  double callsPerS = 0;     // completed calls per real second
  // Real milliseconds from the answer to the start of the first play.
  double promptP50Ms = 0, promptP99Ms = 0;
  // Real milliseconds from a completion event of a connected line to the
  // next function or hook switch the application starts on it.
  double resumeP50Ms = 0, resumeP99Ms = 0;
  long resumeSamples = 0;
  // The longest the board's clock held the board lock at a stretch, and the
  // longest a vendor call (or any other caller) waited for it, real ms.
  double clockHoldMaxMs = 0, lockWaitMaxMs = 0;
};
CallReport CallsReport();
// "running=0 placed=200 answered=200 ..." (one line of key=value words).
std::string CallsReportText(const CallReport& report);

}  // namespace simboard
