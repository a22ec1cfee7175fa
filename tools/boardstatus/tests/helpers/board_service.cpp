// A stand-in for the board service in the boardstatus tests. Started by the
// fake service manager with steps "<state>" or "<state>@<ms>": each state is
// reported in turn and held for its time; the last one is held until the
// stop control.
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "platform/service.h"
#include "platform/sync.h"

namespace {

SERVICE_STATUS_HANDLE g_handle = nullptr;
HANDLE g_stop = nullptr;

void Report(DWORD state) {
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, SERVICE_ACCEPT_STOP, 0, 0, 0, 0};
  SetServiceStatus(g_handle, &status);
}

void Handler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) SetEvent(g_stop);
}

void Main(DWORD argc, char** argv) {
  g_handle = RegisterServiceCtrlHandler(argv[0], Handler);
  g_stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  for (DWORD i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const size_t at = step.find('@');
    Report(static_cast<DWORD>(std::atoi(step.c_str())));
    if (at != std::string::npos) Sleep(static_cast<DWORD>(std::atoi(step.c_str() + at + 1)));
  }
  WaitForSingleObject(g_stop, INFINITE);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  const SERVICE_TABLE_ENTRY table[] = {{"Dialogic", Main}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcher(table) ? 0 : 3;
}
