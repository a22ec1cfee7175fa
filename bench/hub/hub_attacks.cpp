// A well-behaved client's round trips (a variable read, one in flight) on a
// hub server of its own, alone and while others attack the server:
//   - memory: PUTs of 1,000-element variables with a 16,000-byte value;
//   - idle: 1,200 connections that never send anything;
//   - non-reading: 20 clients that send requests and never read.
// Counters: p50_us, p99_us of the well-behaved client, server_rss_mb.
// Then a newcomer's registration while destinations holding their most of
// forwarded messages leave together.
#include "destination_crowd.h"
#include "hub_server.h"
#include "message_parser.h"
#include "net/socket.h"
#include "wire_client.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum Attack { kNone, kMemory, kIdle, kNonReading };
const char* const kAttackNames[] = {"alone", "memory", "idle_connections", "non_reading"};

hub::HubServer& Server() {
  static hub::HubServer* server = [] {
    auto* s = new hub::HubServer(nullptr);
    hub::ServerOptions o;
    o.port = 0;
    std::string error;
    s->Start(o, &error);
    return s;
  }();
  return *server;
}

std::uint16_t Port() { return static_cast<std::uint16_t>(Server().Port()); }

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// A client that never reads: a small receive buffer, requests sent as fast
// as the socket takes them.
int NonReader() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(Port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

// Runs one attack on its own thread until stopped.
class Attacker {
 public:
  explicit Attacker(Attack kind) {
    if (kind == kIdle) {
      for (int i = 0; i < 1200; ++i) {
        int fd = net::TcpConnectStart(0x7F000001, Port());
        if (fd >= 0 && net::TcpConnectWait(fd, 5000) == net::ConnectResult::Connected) idle_.push_back(fd);
      }
    }
    if (kind == kMemory) thread_ = std::thread([this] { Bomb(); });
    if (kind == kNonReading) thread_ = std::thread([this] { Flood(); });
  }
  ~Attacker() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : idle_) net::Close(fd);
  }

 private:
  void Bomb() {
    hub::WireClient c;
    c.Connect(Port());
    const std::string body(16000, 'b');
    hub::MessageParser m;
    for (std::uint32_t i = 0; !stop_; ++i) {
      c.Send(c.Request("PUT", "var:bomb" + std::to_string(i % 76) + "(1-1000)@" + c.Host(), i, {}, body));
      c.Read(&m, 5000);
    }
  }
  void Flood() {
    hub::WireClient shape;
    std::string burst;
    for (int i = 0; i < 64; ++i) burst += shape.Request("GET", "var:nothing(1)@127.0.0.1", 7);
    std::vector<int> fds;
    while (!stop_) {
      while (fds.size() < 20) fds.push_back(NonReader());
      for (int& fd : fds) {
        if (fd >= 0 && send(fd, burst.data(), burst.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
          close(fd);
          fd = -1;
        }
      }
      fds.erase(std::remove(fds.begin(), fds.end(), -1), fds.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int fd : fds) close(fd);
  }

  std::vector<int> idle_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

void BM_WellBehavedClient(benchmark::State& state) {
  auto kind = static_cast<Attack>(state.range(0));
  state.SetLabel(kAttackNames[kind]);
  hub::WireClient c;
  c.Connect(Port());
  c.Send(c.Register("bench-well-behaved-" + std::to_string(kind), 1));
  hub::MessageParser m;
  c.Read(&m, 5000);
  c.Send(c.Request("PUT", "var:good(1-1)@" + c.Host(), 2, {}, "value"));
  c.Read(&m, 5000);
  Attacker attacker(kind);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));   // the attack under way
  const std::string request = c.Request("GET", "var:good(1)@" + c.Host(), 3);
  std::vector<double> samples;
  std::size_t lost = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!c.Send(request) || !c.Read(&m, 5000)) ++lost;
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  state.counters["p50_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  state.counters["unanswered"] = static_cast<double>(lost);
  state.counters["server_rss_mb"] = ResidentMegabytes();
}
BENCHMARK(BM_WellBehavedClient)->DenseRange(kNone, kNonReading)->UseRealTime()->MinTime(3.0);

// Destinations that each hold their most of unanswered forwards (as many as
// the connection table has room for beside a sender and a newcomer) leave
// at once: the time from the first close to the answer to the newcomer's
// REGISTER. Filling the tables is not timed.
void BM_RegisterAfterDestinationsLeave(benchmark::State& state) {
  const int destinations = hub::kMaxServerConnections - 2 - hub::ServerConnectionListMgr::Shared().GetConnectionCount();
  std::size_t held = 0;
  hub::MessageParser m;
  for (auto _ : state) {
    hub::DestinationCrowd crowd;
    hub::WireClient sender, newcomer;
    if (!crowd.Gather(Port(), destinations, "bench-crowd") || !sender.Connect(Port()) ||
        !sender.Send(sender.Register("bench-crowd-sender", 1)) || !sender.Read(&m, 5000)) {
      state.SkipWithError("could not connect the destinations");
      return;
    }
    held = crowd.Fill(sender, hub::ForwardTable::kMaxPerDestination);
    auto start = Clock::now();
    crowd.Leave();
    if (!newcomer.Connect(Port()) || !newcomer.Send(newcomer.Register("bench-crowd-newcomer", 1)) ||
        !newcomer.Read(&m, 120000) || m.status != 200) {
      state.SkipWithError("the newcomer was not registered");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["destinations"] = destinations;
  state.counters["forwards_held"] = static_cast<double>(held);
}
BENCHMARK(BM_RegisterAfterDestinationsLeave)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
