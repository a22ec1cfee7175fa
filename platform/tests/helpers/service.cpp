// A service program for the service tests:
//   plat_helper_service [--foreground] <service name>
// Its main routine prints "main <args>", reports running ("running"), and on
// the stop control ("stop") says "stopped" and reports stopped. Control 128 prints
// "control 128". Without a host it prints "dispatcher error <n>", exit 3.
#include "platform/error.h"
#include "platform/service.h"
#include "platform/sync.h"

#include <cstdio>
#include <string>

namespace {

std::string gName = "QelTestSvc";
SERVICE_STATUS_HANDLE gStatusHandle = nullptr;
SERVICE_STATUS gStatus{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0};
HANDLE gStop = nullptr;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Report(DWORD state) {
  gStatus.dwCurrentState = state;
  gStatus.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  if (!SetServiceStatus(gStatusHandle, &gStatus)) Say("SetServiceStatus error " + std::to_string(GetLastError()));
}

void Handler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) {
    Say("stop");
    Report(SERVICE_STOP_PENDING);
    SetEvent(gStop);
  } else if (control == SERVICE_CONTROL_INTERROGATE) {
    Report(gStatus.dwCurrentState);
  } else {
    Say("control " + std::to_string(control));
  }
}

void Main(DWORD argc, char** argv) {
  std::string line = "main";
  for (DWORD i = 0; i < argc; ++i) line += std::string(" ") + argv[i];
  Say(line);
  gStatusHandle = RegisterServiceCtrlHandler(argv[0], Handler);
  if (!gStatusHandle) {
    Say("RegisterServiceCtrlHandler error " + std::to_string(GetLastError()));
    return;
  }
  gStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  Say("running");
  WaitForSingleObject(gStop, INFINITE);
  Say("stopped");
  Report(SERVICE_STOPPED);
}

}  // namespace

int main(int argc, char** argv) {
  plat::ServiceForegroundSwitch(&argc, argv);
  if (argc > 1) gName = argv[1];
  const SERVICE_TABLE_ENTRY table[] = {{gName.c_str(), Main}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcher(table)) {
    std::fprintf(stderr, "dispatcher error %u\n", GetLastError());
    return 3;
  }
  return 0;
}
