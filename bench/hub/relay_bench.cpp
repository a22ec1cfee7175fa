// The yardstick of the hub's own cost: a relay that does the hub's socket
// work for a forwarded message and nothing else. A sender writes its POSTs
// in one write; the relay passes the whole POSTs of each receive on to the
// receiver in one write and a 100 Trying's bytes for each back to the
// sender in another; the receiver answers all it has read once nothing more
// waits, in one write; the relay passes the answers of each receive on to
// the sender in one write. The same four hand-overs between threads, the
// same write sizes and the clients' same socket calls as BM_HubMessages,
// without parsing or building anything: message sizes are fixed, so every
// side only counts bytes.
#include "bench_support.h"
#include "net/poller.h"
#include "net/socket.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace hubbench;

constexpr int kSenderWaitMs = 5000;

// Sends all of bytes on a non-blocking socket.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    long n = net::Send(fd, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (!net::WouldBlock(net::LastError()) || net::WaitWritable(fd, 1000) <= 0) return false;
  }
  return true;
}

// Repeats unit to n copies in out.
void Repeat(std::string& out, const std::string& unit, std::size_t n) {
  out.clear();
  for (std::size_t i = 0; i < n; ++i) out += unit;
}

// The relay: the first connection it accepts is the receiver, the second
// the sender.
class Relay {
 public:
  Relay() {
    listener_ = net::TcpListen(kLoopback, 0, 8);
    port_ = static_cast<std::uint16_t>(net::BoundPort(listener_));
    poller_.Add(listener_, nullptr, false);
  }
  // Once the messages' sizes are known (the POSTs name the relay's port).
  void Start(std::size_t post, std::string trying, std::size_t answer) {
    post_ = post;
    trying_ = std::move(trying);
    answer_ = answer;
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
    stop_ = true;
    poller_.Wake();
    if (thread_.joinable()) thread_.join();
    for (Side* s : {&receiver_, &sender_})
      if (s->fd >= 0) net::Close(s->fd);
    net::Close(listener_);
  }
  std::uint16_t Port() const { return port_; }
  std::size_t Forwarded() const { return forwarded_; }

 private:
  struct Side {
    int fd = -1;
    std::vector<char> in = std::vector<char>(65536);
    std::size_t held = 0;
  };

  void Run() {
    net::PollEvent ev[8];
    std::string out;
    while (!stop_) {
      bool woken = false;
      int n = poller_.Wait(ev, 8, 100, &woken);
      for (int i = 0; i < n; ++i) {
        if (!ev[i].tag) {
          Accept();
          continue;
        }
        Side& from = *static_cast<Side*>(ev[i].tag);
        std::size_t whole = Receive(from, &from == &sender_ ? post_ : answer_);
        if (!whole) continue;
        if (&from == &sender_) {
          // The POSTs on to the receiver, a 100 Trying for each back.
          SendAll(receiver_.fd, {from.in.data(), whole * post_});
          forwarded_ += whole;
          Repeat(out, trying_, whole);
          SendAll(sender_.fd, out);
        } else {
          SendAll(sender_.fd, {from.in.data(), whole * answer_});
        }
        Consume(from, whole * (&from == &sender_ ? post_ : answer_));
      }
    }
  }
  void Accept() {
    for (int fd; (fd = net::TcpAccept(listener_, nullptr)) >= 0;) {
      net::SetNoDelay(fd);
      Side& side = receiver_.fd < 0 ? receiver_ : sender_;
      side.fd = fd;
      poller_.Add(fd, &side, false);
    }
  }
  // Reads what waits; the number of whole messages of 'size' now held.
  static std::size_t Receive(Side& s, std::size_t size) {
    long got = net::Receive(s.fd, s.in.data() + s.held, s.in.size() - s.held);
    if (got <= 0) return 0;
    s.held += static_cast<std::size_t>(got);
    return s.held / size;
  }
  static void Consume(Side& s, std::size_t used) {
    std::memmove(s.in.data(), s.in.data() + used, s.held - used);
    s.held -= used;
  }

  std::size_t post_ = 0;
  std::string trying_;
  std::size_t answer_ = 0;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  net::Poller poller_;
  Side receiver_, sender_;
  std::atomic<std::size_t> forwarded_{0};
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Answers every POST with a 200's bytes on a thread of its own, with the
// socket calls of the hub benchmark's receiver: it reads on while more is
// there at once, then answers all it read in one write.
class CountingReceiver {
 public:
  explicit CountingReceiver(std::uint16_t port) { client_.Connect(port); }
  void Start(std::size_t post, std::string answer) {
    thread_ = std::thread([this, post, answer] {
      char buf[hub::WireClient::kReadBytes];
      std::size_t held = 0;
      std::string out;
      while (!stop_) {
        long got = ReceiveAsWireClient(client_.Socket(), buf, kReceiverWaitMs);
        if (got < 0) break;
        for (; got > 0; got = ReceiveAsWireClient(client_.Socket(), buf, 0)) held += static_cast<std::size_t>(got);
        if (got < 0) break;
        Repeat(out, answer, held / post);
        held %= post;
        if (!out.empty()) client_.Send(out);
      }
    });
  }
  ~CountingReceiver() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr int kReceiverWaitMs = 50;
  hub::WireClient client_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

void BM_RelayMessages(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  Relay relay;
  CountingReceiver receiver(relay.Port());
  hub::WireClient sender;
  sender.Connect(relay.Port());
  const std::string post = PostTo(sender, "bench-receiver1", CSeqs::kFirst);
  const std::string answer = OkFor(CSeqs::kFirst);
  relay.Start(post.size(), TryingFor(CSeqs::kFirst), answer.size());
  receiver.Start(post.size(), answer);
  Posts posts(sender, "bench-receiver1");
  CSeqs cseqs;
  std::string out;
  const std::size_t expected = (TryingFor(CSeqs::kFirst).size() + answer.size()) * static_cast<std::size_t>(batch);
  char in[hub::WireClient::kReadBytes];
  double cpu = ProcessCpuMicros();
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < batch; ++i) posts.Append(out, cseqs.Next());
    sender.Send(out);
    for (std::size_t got = 0; got < expected;) {
      long n = ReceiveAsWireClient(sender.Socket(), in, kSenderWaitMs);
      if (n <= 0) {
        state.SkipWithError("the relay closed");
        return;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  if (relay.Forwarded() != static_cast<std::size_t>(state.iterations()) * static_cast<std::size_t>(batch))
    state.SkipWithError("a POST was not forwarded");
  CountMessages(state, batch, cpu);
}
BENCHMARK(BM_RelayMessages)->Arg(1)->Arg(kBatch)->UseRealTime();

}  // namespace
