// A flood of 1,000,000 bad datagrams at the routing service's registrar:
// the service's memory before and at its peak, how fast the flood went in,
// and how long a client that registers right after it waits for its first
// answer (a registration, then GetCount, until the reply is on its slot).
#include "bench_support.h"
#include "icrsvc/routing_protocol.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/mailslot.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kFlood = 1000000;

// A line of /proc/<pid>/status in MB ("VmRSS", "VmHWM").
double StatusMb(HANDLE process, const char* field) {
  std::ifstream in("/proc/" + std::to_string(plat::ProcessId(process)) + "/status");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == std::string(field) + ":" && in >> kb) return kb / 1024.0;
    in.ignore(1 << 16, '\n');
  }
  return -1;
}

HANDLE OpenRegistrar() {
  HANDLE registrar = INVALID_HANDLE_VALUE;
  while (registrar == INVALID_HANDLE_VALUE) {
    registrar = CreateFile(routing::kRegistrar, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (registrar == INVALID_HANDLE_VALUE) Sleep(20);
  }
  return registrar;
}

}  // namespace

int main() {
  BenchDirs d;
  std::ofstream(d.root + "/win/xdssim.ini") << "[Boards]\nPresent=0,1,2\n[Sim]\nCallLog=/dev/null\n";
  plat::IniSet("WYX.INI", "Control", "LogDir", d.root + "/logs");
  plat::RegSetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Velim\\Logging", "Server", QEL_LOGSVC_PATH);
  HANDLE service = StartProgram({QEL_ICRSVC_PATH, "--foreground"});
  HANDLE registrar = OpenRegistrar();
  const double before = StatusMb(service, "VmRSS");

  const std::uint8_t bad[5] = {5, 5, 5, 5, 5};
  DWORD n = 0;
  int sent = 0;
  const double floodStart = Seconds();
  for (int i = 0; i < kFlood; ++i) sent += WriteFile(registrar, bad, sizeof bad, &n, nullptr) && n == sizeof bad;
  const double floodSeconds = Seconds() - floodStart;

  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\IcrObj1", 0, MAILSLOT_WAIT_FOREVER, nullptr);
  routing::RoutingRegistration reg{};
  std::string("\\\\.\\mailslot\\IcrObj1").copy(reg.name, sizeof reg.name - 1);
  routing::RoutingCommand cmd;
  cmd.opcode = routing::GetCount;
  auto bytes = cmd.Bytes();
  const double asked = Seconds();
  WriteFile(registrar, &reg, sizeof reg, &n, nullptr);
  WriteFile(registrar, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  std::uint8_t reply[64];
  do {
    ReadFile(slot, reply, sizeof reply, &n, nullptr);
  } while (n != routing::kReplySize);   // state changes of the board scan may come first
  const double answerMs = (Seconds() - asked) * 1e3;
  const double peak = StatusMb(service, "VmHWM");

  CloseHandle(registrar);
  CloseHandle(slot);
  kill(plat::ProcessId(service), SIGTERM);
  Ended(service);
  std::printf("load average %s\n", LoadAverage().c_str());
  std::printf("%-40s %12d\n", "datagrams of 5 bytes sent", sent);
  std::printf("%-40s %12.0f\n", "flood datagrams/s", kFlood / floodSeconds);
  std::printf("%-40s %12.1f\n", "icrsvc memory before the flood, MB", before);
  std::printf("%-40s %12.1f\n", "icrsvc peak memory (VmHWM), MB", peak);
  std::printf("%-40s %12.1f\n", "first answer after the flood, ms", answerMs);
  return sent == kFlood && peak < 64 && answerMs < 1000 ? 0 : 1;
}
