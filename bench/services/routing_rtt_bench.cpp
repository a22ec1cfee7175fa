// Round trip of a routing command (GetCount) through the routing service's
// mailslots, beside a plain AF_UNIX datagram ping-pong between two threads:
// p50 and p99 of 20,000 round trips each, after 1,000 to warm up.
#include "bench_support.h"
#include "icrsvc/routing_protocol.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/mailslot.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/sync.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr int kWarmUp = 1000, kRounds = 20000;

struct Percentiles {
  double p50, p99;
};

// Takes a copy because it sorts. With 20,000 samples it picks indexes 10,000 and 19,800; an empty
// vector would be read out of range.
Percentiles Of(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

Percentiles ThroughService(const BenchDirs& d) {
  std::ofstream(d.root + "/win/xdssim.ini") << "[Boards]\nPresent=0,1,2\n[Sim]\nCallLog=/dev/null\n";
  plat::IniSet("WYX.INI", "Control", "LogDir", d.root + "/logs");
  plat::RegSetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Velim\\Logging", "Server", QEL_LOGSVC_PATH);
  HANDLE service = StartProgram({QEL_ICRSVC_PATH, "--foreground"});
  // The slot has to exist before the registration below names it, as the replies arrive there.
  HANDLE slot = CreateMailslot("\\\\.\\mailslot\\IcrObj1", 0, MAILSLOT_WAIT_FOREVER, nullptr);
  HANDLE registrar = INVALID_HANDLE_VALUE;
  // The service opens its registrar some time after it starts, so a failed open is tried again
  // every 20 ms.
  while (registrar == INVALID_HANDLE_VALUE) {
    registrar = CreateFile(routing::kRegistrar, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (registrar == INVALID_HANDLE_VALUE) Sleep(20);
  }
  routing::RoutingRegistration reg{};
  // copy() adds no terminator; the zeroed registration and the byte held back supply it.
  std::string("\\\\.\\mailslot\\IcrObj1").copy(reg.name, sizeof reg.name - 1);
  DWORD n = 0;
  WriteFile(registrar, &reg, sizeof reg, &n, nullptr);
  Sleep(1000);   // the board scan's messages come first
  std::uint8_t buf[64];
  // The timed loop takes whatever message it reads for its reply, so one left in the slot here
  // would put each later read one behind.
  DWORD waiting = 0;
  while (GetMailslotInfo(slot, nullptr, nullptr, &waiting, nullptr) && waiting) ReadFile(slot, buf, sizeof buf, &n, nullptr);
  routing::RoutingCommand cmd;
  cmd.opcode = routing::GetCount;
  auto bytes = cmd.Bytes();
  std::vector<double> us;
  // One command is outstanding at a time: rounds 0 to 999 are discarded and 1,000 to 20,999 give
  // the 20,000 samples.
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    double start = Seconds();
    WriteFile(registrar, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    ReadFile(slot, buf, sizeof buf, &n, nullptr);
    if (i >= kWarmUp) us.push_back((Seconds() - start) * 1e6);
  }
  CloseHandle(registrar);
  CloseHandle(slot);
  // The process id is taken from the handle, so this comes before Ended, which closes it.
  kill(plat::ProcessId(service), SIGTERM);
  Ended(service);
  return Of(us);
}

Percentiles PingPong() {
  int fds[2];
  socketpair(AF_UNIX, SOCK_DGRAM, 0, fds);
  // The echo thread counts the same rounds as the loop below, so it ends by itself and join()
  // returns; the sockets stay open until then.
  std::thread echo([fd = fds[1]] {
    char b[64];
    for (int i = 0; i < kWarmUp + kRounds; ++i) {
      ssize_t got = recv(fd, b, sizeof b, 0);
      // A failed recv returns -1, which as a size would be huge; an empty datagram goes back
      // instead, so the other side still gets an answer.
      send(fd, b, got > 0 ? std::size_t(got) : 0, 0);
    }
  });
  std::uint8_t msg[routing::kCommandSize] = {}, reply[64];
  std::vector<double> us;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    double start = Seconds();
    send(fds[0], msg, sizeof msg, 0);
    recv(fds[0], reply, sizeof reply, 0);
    if (i >= kWarmUp) us.push_back((Seconds() - start) * 1e6);
  }
  echo.join();
  close(fds[0]);
  close(fds[1]);
  return Of(us);
}

}  // namespace

int main() {
  BenchDirs d;
  // The plain figure is taken before the service is started, so the two do not compete for the
  // processor.
  Percentiles plain = PingPong();
  Percentiles service = ThroughService(d);
  std::printf("load average %s\n", LoadAverage().c_str());
  std::printf("%-28s %10s %10s\n", "round trip", "p50 us", "p99 us");
  std::printf("%-28s %10.1f %10.1f\n", "AF_UNIX datagram ping-pong", plain.p50, plain.p99);
  std::printf("%-28s %10.1f %10.1f\n", "icrsvc GetCount", service.p50, service.p99);
  std::printf("%-28s %10.2f %10.2f\n", "ratio", service.p50 / plain.p50, service.p99 / plain.p99);
  return 0;
}
