// The hub server under load, beside a plain loopback TCP echo of the same
// message sizes:
//   - messages per second from one client to another through the hub (POST,
//     the hub's 100 Trying, the receiver's 200 forwarded back), one at a time
//     and 64 at a time, against a request/reply echo one at a time and 64 at
//     a time; the receiver answers what one read brought in one write, as the
//     hub's own client does, and in a second run of 64 each answer alone;
//   - round-trip latency (p50, p99) of a variable read with 1, 100 and 700
//     connections each keeping one request in flight, against the echo with
//     the same connections.
// Counters: msgs_per_s (or round trips per second), p50_us, p99_us (for the
// messages, of a batch from its write to its last forwarded 200) and
// cpu_us_per_msg (processor time of the whole process, server and clients,
// a message: less bent by other programs than the rate on a busy machine).
#include "bench_support.h"
#include "hub_server.h"
#include "message_frames.h"
#include "message_parser.h"
#include "net/poller.h"
#include "net/socket.h"
#include "wire_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace hubbench;
using Clock = std::chrono::steady_clock;

// One hub server for the whole run.
hub::HubServer& Hub() {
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

std::uint16_t HubPort() { return static_cast<std::uint16_t>(Hub().Port()); }

// A plain echo server: for every request of 'request' bytes it sends back
// 'reply' bytes, as the hub answers its requests.
class EchoServer {
 public:
  EchoServer(std::size_t request, std::size_t reply) : request_(request), reply_(reply, 'r') {
    listener_ = net::TcpListen(kLoopback, 0, 128);
    port_ = static_cast<std::uint16_t>(net::BoundPort(listener_));
    poller_.Add(listener_, nullptr, false);
    thread_ = std::thread([this] { Run(); });
  }
  ~EchoServer() {
    stop_ = true;
    poller_.Wake();
    thread_.join();
    for (auto& c : conns_) net::Close(c->fd);
    net::Close(listener_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  struct Conn {
    int fd;
    std::size_t pending = 0;
  };
  void Run() {
    net::PollEvent ev[128];
    char buf[65536];
    while (!stop_) {
      bool woken = false;
      int n = poller_.Wait(ev, 128, 100, &woken);
      for (int i = 0; i < n; ++i) {
        if (!ev[i].tag) {
          for (int fd; (fd = net::TcpAccept(listener_, nullptr)) >= 0;) {
            net::SetNoDelay(fd);
            conns_.push_back(std::make_unique<Conn>(Conn{fd}));
            poller_.Add(fd, conns_.back().get(), false);
          }
          continue;
        }
        auto* c = static_cast<Conn*>(ev[i].tag);
        long got = net::Receive(c->fd, buf, sizeof buf);
        if (got <= 0) continue;
        c->pending += static_cast<std::size_t>(got);
        std::string out;
        for (; c->pending >= request_; c->pending -= request_) out += reply_;
        for (std::size_t sent = 0; sent < out.size();) {
          long s = net::Send(c->fd, out.data() + sent, out.size() - sent);
          if (s > 0) sent += static_cast<std::size_t>(s);
          else net::WaitWritable(c->fd, 100);
        }
      }
    }
  }
  std::size_t request_;
  std::string reply_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  net::Poller poller_;
  std::vector<std::unique_ptr<Conn>> conns_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

std::string Name(const char* base, int i) { return std::string(base) + std::to_string(i); }

std::unique_ptr<hub::WireClient> Registered(const std::string& name) {
  auto c = std::make_unique<hub::WireClient>();
  c->Connect(HubPort());
  c->Send(c->Register(name, 1));
  hub::MessageParser m;
  c->Read(&m, 5000);
  return c;
}

// How the receiver writes its answers: all answers to what one read brought
// in one write, as the hub's own client connection does, or each alone.
enum class Answers { Together, Apart };

// Answers every message forwarded to it with 200 OK, on a thread of its own.
// Its socket calls are a hub::WireClient's: a wait, then receives while
// more is there at once.
class Receiver {
 public:
  Receiver(const std::string& name, Answers answers) : client_(Registered(name)) {
    thread_ = std::thread([this, answers] { Run(answers); });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
  }

 private:
  static constexpr int kWaitMs = 50;

  void Run(Answers answers) {
    char buf[hub::WireClient::kReadBytes];
    MessageFrames frames;
    MessageFrames::Frame f;
    std::string replies;
    while (!stop_) {
      replies.clear();
      long got = ReceiveAsWireClient(client_->Socket(), buf, kWaitMs);
      for (; got > 0; got = ReceiveAsWireClient(client_->Socket(), buf, 0)) {
        frames.Append(buf, static_cast<std::size_t>(got));
        while (frames.Next(&f)) {
          if (!f.start.starts_with("POST ")) return;
          AppendOk(replies, f.cseq);
          if (answers == Answers::Apart) client_->Send(std::exchange(replies, {}));
        }
      }
      // A client that cannot read what it got stops answering: the sender
      // then fails the run.
      if (got < 0 || frames.Bad()) return;
      if (!replies.empty()) client_->Send(replies);
    }
  }

  std::unique_ptr<hub::WireClient> client_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Sends 'batch' messages in one write, then reads their 100 and 200 each;
// a sample is the time from the write to the last 200.
void Messages(benchmark::State& state, int batch, Answers answers) {
  static int round = 0;
  std::string to = Name("bench-receiver", ++round);
  Receiver receiver(to, answers);
  auto sender = Registered(Name("bench-sender", round));
  Posts posts(*sender, to);
  CSeqs cseqs;
  MessageFrames frames;
  MessageFrames::Frame f;
  char in[hub::WireClient::kReadBytes];
  std::vector<double> samples;
  samples.reserve(1 << 20);
  std::string out;
  double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < batch; ++i) posts.Append(out, cseqs.Next());
    auto start = Clock::now();
    sender->Send(out);
    int trying = 0, ok = 0;
    for (int read = 0; read < 2 * batch;) {
      long n = ReceiveAsWireClient(sender->Socket(), in, 5000);
      if (n <= 0) {
        state.SkipWithError("the hub did not answer every message");
        return;
      }
      frames.Append(in, static_cast<std::size_t>(n));
      for (; frames.Next(&f); ++read) {
        trying += f.start == "NXCH/1.1 100 Trying";
        ok += f.start == "NXCH/1.1 200 OK";
      }
      if (frames.Bad()) break;
    }
    if (trying != batch || ok != batch) {
      state.SkipWithError("a message was not acknowledged and answered");
      return;
    }
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  }
  CountMessages(state, batch, cpu);
}

void BM_HubMessages(benchmark::State& state) {
  Messages(state, static_cast<int>(state.range(0)), Answers::Together);
}
BENCHMARK(BM_HubMessages)->Arg(1)->Arg(kBatch)->UseRealTime();

// The same with a receiver that writes each answer alone.
void BM_HubMessagesAnsweredApart(benchmark::State& state) {
  Messages(state, static_cast<int>(state.range(0)), Answers::Apart);
}
BENCHMARK(BM_HubMessagesAnsweredApart)->Arg(kBatch)->UseRealTime();

// The echo with a POST's size out and the 100 and 200 back, per message:
// the sizes of the hub's messages and its clients' socket calls.
void BM_EchoMessages(benchmark::State& state) {
  auto sample = Registered("bench-size");
  std::string post = PostTo(*sample, Name("bench-receiver", 1), CSeqs::kFirst);
  std::size_t replies = TryingFor(CSeqs::kFirst).size() + OkFor(CSeqs::kFirst).size();
  EchoServer echo(post.size(), replies);
  hub::WireClient c;
  c.Connect(echo.Port());
  int batch = static_cast<int>(state.range(0));
  std::string out;
  for (int i = 0; i < batch; ++i) out += post;
  const std::size_t expected = replies * static_cast<std::size_t>(batch);
  char in[hub::WireClient::kReadBytes];
  double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    c.Send(out);
    for (std::size_t got = 0; got < expected;) {
      long n = ReceiveAsWireClient(c.Socket(), in, 5000);
      if (n <= 0) {
        state.SkipWithError("the echo closed");
        return;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  CountMessages(state, batch, cpu);
}
BENCHMARK(BM_EchoMessages)->Arg(1)->Arg(kBatch)->UseRealTime();

// Every connection keeps one request in flight; each reply's round trip is
// one sample. 'reply' is the size of one answer.
void RoundTrips(benchmark::State& state, std::vector<int>& fds, const std::vector<std::string>& requests,
                std::size_t reply) {
  net::Poller poller;
  std::vector<std::size_t> held(fds.size());
  std::vector<Clock::time_point> sent(fds.size());
  for (std::size_t i = 0; i < fds.size(); ++i) {
    net::SetBlocking(fds[i], false);
    poller.Add(fds[i], reinterpret_cast<void*>(i), false);
  }
  auto send = [&](std::size_t i) {
    sent[i] = Clock::now();
    net::Send(fds[i], requests[i].data(), requests[i].size());
  };
  std::vector<double> samples;
  samples.reserve(1 << 20);
  for (std::size_t i = 0; i < fds.size(); ++i) send(i);
  net::PollEvent ev[128];
  char buf[4096];
  for (auto _ : state) {
    bool woken = false;
    int n = poller.Wait(ev, 128, 5000, &woken);
    for (int e = 0; e < n; ++e) {
      auto i = reinterpret_cast<std::size_t>(ev[e].tag);
      long got = net::Receive(fds[i], buf, sizeof buf);
      if (got <= 0) continue;
      held[i] += static_cast<std::size_t>(got);
      while (held[i] >= reply) {
        held[i] -= reply;
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent[i]).count());
        send(i);
      }
    }
  }
  // Let the last replies arrive, so the next run starts clean.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int fd : fds) {
    while (net::Receive(fd, buf, sizeof buf) > 0) {
    }
    net::SetBlocking(fd, true);
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  }
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(samples.size()), benchmark::Counter::kIsRate);
}

// A variable read: the request and its 200 with the value.
void BM_HubRoundTrip(benchmark::State& state) {
  static std::vector<std::unique_ptr<hub::WireClient>> clients;
  auto n = static_cast<std::size_t>(state.range(0));
  if (clients.empty()) {
    clients.push_back(Registered("bench-var-owner"));
    clients[0]->Send(clients[0]->Request("PUT", "var:bench(1-1)@" + clients[0]->Host(), 2, {}, "value"));
    hub::MessageParser m;
    clients[0]->Read(&m, 5000);
  }
  while (clients.size() < n) {
    clients.push_back(std::make_unique<hub::WireClient>());
    clients.back()->Connect(HubPort());
  }
  std::vector<int> fds;
  std::vector<std::string> requests;
  for (std::size_t i = 0; i < n; ++i) {
    fds.push_back(clients[i]->Socket());
    requests.push_back(clients[i]->Request("GET", "var:bench(1)@" + clients[i]->Host(), 7));
  }
  std::size_t reply = std::string("NXCH/1.1 200 OK\r\nCseq:GET 7\r\nContent-Length:5\r\n"
                                  "Content-Type:text;charset=utf8\r\n\r\nvalue").size();
  RoundTrips(state, fds, requests, reply);
}
BENCHMARK(BM_HubRoundTrip)->Arg(1)->Arg(100)->Arg(700)->UseRealTime()->MinTime(2.0);

void BM_EchoRoundTrip(benchmark::State& state) {
  hub::WireClient sample;
  sample.Connect(HubPort());
  std::string request = sample.Request("GET", "var:bench(1)@" + sample.Host(), 7);
  std::size_t reply = std::string("NXCH/1.1 200 OK\r\nCseq:GET 7\r\nContent-Length:5\r\n"
                                  "Content-Type:text;charset=utf8\r\n\r\nvalue").size();
  EchoServer echo(request.size(), reply);
  auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<hub::WireClient>> clients;
  std::vector<int> fds;
  for (std::size_t i = 0; i < n; ++i) {
    clients.push_back(std::make_unique<hub::WireClient>());
    clients.back()->Connect(echo.Port());
    fds.push_back(clients.back()->Socket());
  }
  RoundTrips(state, fds, std::vector<std::string>(n, request), reply);
}
BENCHMARK(BM_EchoRoundTrip)->Arg(1)->Arg(100)->Arg(700)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
