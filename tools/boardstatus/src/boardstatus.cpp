// boardstatus: the state of the board service, as an exit code and one
// line, optionally after waiting for the service to start. Start-up scripts
// use it to wait for the boards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "platform/service.h"
#include "qel/build_stamp.h"

namespace {

const char* const kServiceName = "Dialogic";
// The states take the codes 0 to 6, so 7 for the usage and 10 for errors cannot be mistaken for a
// reported state.
constexpr int kExitUsage = 7;
constexpr int kExitError = 10;
constexpr DWORD kPollMs = 1000;

struct StateRow {
  DWORD state;
  const char* line;
  int code;
};

// Scripts depend on these codes: only a running service gives 0. A state without a row is reported
// as an error by Report.
const StateRow kStates[] = {
    {SERVICE_RUNNING, "Service running.", 0},
    {SERVICE_START_PENDING, "Service start pending.", 1},
    {SERVICE_CONTINUE_PENDING, "Continue pending.", 2},
    {SERVICE_PAUSED, "Service paused.", 3},
    {SERVICE_PAUSE_PENDING, "Service pause pending.", 4},
    {SERVICE_STOP_PENDING, "Service stop pending.", 5},
    {SERVICE_STOPPED, "Service stopped.", 6},
};

enum class Mode { Status, Wait, WaitIfPending, WaitSeconds };

// The defaults are what a call without arguments gets. 'seconds' has a meaning only with
// Mode::WaitSeconds.
struct Options {
  Mode mode = Mode::Status;
  long seconds = 0;
};

int Usage() {
  // Skips the fixed start of the stamp to print only what follows, so QEL_BUILD_STAMP must begin
  // with exactly this text.
  const char* built = QEL_BUILD_STAMP + std::strlen("Resource Manager Built ");
  std::printf("BOARDSTATUS %s\n", built);
  std::printf("Checks the status of the Dialogic service under Windows NT.\n");
  std::printf("Usage: BOARDSTATUS [-option]\n");
  std::printf("Options are\n");
  std::printf("-s   : Returns current state [default] \n");
  std::printf("-w   : Wait indefinitely for service to start\n");
  std::printf("-c   : Waits if start is pending, returns otherwise\n");
  std::printf("-tNN : wait NN seconds for service to start\n");
  std::printf("\nReturns 0 if the service is running, > 0 otherwise.");
  std::printf("\n");
  return kExitUsage;
}

// Accepts no argument or exactly one switch with nothing after its letter, so "-wx" is refused.
// The mode may already be changed when this returns false; the caller must then ignore the
// options.
bool ReadArgs(int argc, char** argv, Options* o) {
  if (argc == 1) return true;
  if (argc > 2 || argv[1][0] != '-') return false;
  const char* arg = argv[1] + 1;
  switch (*arg) {
    case 's': o->mode = Mode::Status; return arg[1] == '\0';
    case 'w': o->mode = Mode::Wait; return arg[1] == '\0';
    case 'c': o->mode = Mode::WaitIfPending; return arg[1] == '\0';
    case 't': {
      char* end = nullptr;
      o->mode = Mode::WaitSeconds;
      o->seconds = std::strtol(arg + 1, &end, 10);
      // Needs at least one digit, nothing behind the number and a value above zero: "-t30" passes,
      // while "-t", "-t5x" and "-t0" lead to the usage.
      return end != arg + 1 && *end == '\0' && o->seconds > 0;
    }
    default: return false;
  }
}

int Report(DWORD state) {
  for (const StateRow& row : kStates) {
    if (row.state == state) {
      std::printf("%s\n", row.line);
      return row.code;
    }
  }
  std::printf("%s\n", "Error: unknown service state.");
  return kExitError;
}

// The prefix names the switch that was in use; the timed wait passes an empty one.
int QueryFailed(const char* prefix) {
  std::printf("%sCannot query service: QueryServiceStatus failed.\n", prefix);
  return kExitError;
}

// Asks once a second until 'done' holds for the state.
template <typename Done>
bool Poll(SC_HANDLE service, DWORD* state, Done done) {
  // The first query comes before any sleep, so a state that already satisfies 'done' returns at
  // once. The result is false only when a query fails; otherwise *state holds the state that ended
  // the wait, ready for Report.
  SERVICE_STATUS status{};
  while (QueryServiceStatus(service, &status)) {
    *state = status.dwCurrentState;
    if (done(*state)) return true;
    Sleep(kPollMs);
  }
  return false;
}

int Check(SC_HANDLE service, const Options& o) {
  DWORD state = 0;
  switch (o.mode) {
    case Mode::Status:
      // A condition that always holds turns the poll into a single query.
      return Poll(service, &state, [](DWORD) { return true; }) ? Report(state) : QueryFailed("-s : ");
    case Mode::Wait:
      // There is no time limit: a service that stays stopped or paused keeps this waiting until a
      // query fails.
      return Poll(service, &state, [](DWORD s) { return s == SERVICE_RUNNING; }) ? Report(state)
                                                                                 : QueryFailed("-w : ");
    case Mode::WaitIfPending:
      // Stopped and stop pending end the wait as well as running does, because a start that failed
      // would otherwise be waited for without end.
      return Poll(service, &state,
                  [](DWORD s) { return s == SERVICE_RUNNING || s == SERVICE_STOPPED || s == SERVICE_STOP_PENDING; })
                 ? Report(state)
                 : QueryFailed("-c : ");
    case Mode::WaitSeconds: {
      long asked = 0;
      // Running out of tries also counts as done, so the state found last is reported with its own
      // code instead of as an error. The limit counts queries, not clock time.
      const bool ok = Poll(service, &state, [&](DWORD s) { return s == SERVICE_RUNNING || asked++ > o.seconds; });
      return ok ? Report(state) : QueryFailed("");
    }
  }
  return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // A bad command line ends here, before the service manager is contacted.
  if (!ReadArgs(argc, argv, &options)) return Usage();
  SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) {
    std::fprintf(stderr, "Cannot connect to the service manager\n");
    std::fprintf(stderr, "OpenSCManager=NULL\n");
    return kExitError;
  }
  // Asks only for the right to query, which is all that QueryServiceStatus needs; the tool never
  // controls the service.
  SC_HANDLE service = OpenService(manager, kServiceName, SERVICE_QUERY_STATUS);
  if (!service) {
    std::printf("%s\n", "Cannot open Dialogic service: OpenService=NULL");
    CloseServiceHandle(manager);
    return kExitError;
  }
  // The code is kept in a variable so that both handles are closed before the exit, whatever the
  // check found.
  const int code = Check(service, options);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return code;
}
