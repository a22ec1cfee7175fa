// icrsvc: the routing service of the multi-chassis switching boards.
//   icrsvc             run as the service IcrSvc ("--foreground": in the
//                      foreground, stopped with Ctrl+C or SIGTERM)
//   icrsvc -install    install the service
//   icrsvc -delete     remove it
// The arguments are compared as one text, exactly.
#include "platform/process.h"
#include "platform/service.h"
#include "routing_service.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kDisplayName[] = "Halvern Velim\u2122 IcrSvc";
constexpr int kInstallFailed = -1;

[[noreturn]] void Fail(const char* text) {
  std::printf("%s\n", text);
  std::exit(kInstallFailed);
}

SC_HANDLE Manager() {
  SC_HANDLE m = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!m) Fail("OpenSCManager FAILED.");
  return m;
}

// The unit starts the program by its full path, whatever the installer typed.
void Install() {
  SC_HANDLE m = Manager();
  std::string path = plat::JoinCommandLine({plat::ExecutablePath()});
  SC_HANDLE s = CreateService(m, kRoutingServiceName, kDisplayName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr);
  if (!s) Fail("CreateService FAILED.");
  std::printf("CreateService SUCCESS.\n");
  CloseServiceHandle(s);
  CloseServiceHandle(m);
}

void Delete() {
  SC_HANDLE m = Manager();
  SC_HANDLE s = OpenService(m, kRoutingServiceName, DELETE);
  if (!s) Fail("OpenService FAILED.");
  if (!DeleteService(s)) Fail("DeleteService FAILED.");
  std::printf("DeleteService SUCCESS\n");
  CloseServiceHandle(s);
  CloseServiceHandle(m);
}

std::string Arguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  plat::ServiceForegroundSwitch(&argc, argv);
  std::string args = Arguments(argc, argv);
  if (args.empty()) RunRoutingService();
  else if (args == "-install") Install();
  else if (args == "-delete") Delete();
  else std::printf("Unknown arguments in command line: %s", args.c_str());
  return 0;
}
