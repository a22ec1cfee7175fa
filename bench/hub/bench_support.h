// What the hub's message benchmarks share: the batch size, the POST a
// sender writes and the answers it gets back, and the counters of a run.
#pragma once
#include "net/socket.h"
#include "wire_client.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdint>
#include <string>

namespace hubbench {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr int kBatch = 64;

// The CSeqs a sender numbers its POSTs with: all of one width, so the hub,
// the relay and the echo carry messages of the same sizes.
class CSeqs {
 public:
  static constexpr std::uint32_t kFirst = 1000000;
  std::uint32_t Next() {
    last_ = last_ + 1 < 10 * kFirst ? last_ + 1 : kFirst;
    return last_;
  }

 private:
  std::uint32_t last_ = kFirst;
};

// Processor time of the whole process (every thread) in microseconds.
inline double ProcessCpuMicros() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  return us(u.ru_utime) + us(u.ru_stime);
}

// Rate and processor time a message of a run that sent 'batch' a turn.
inline void CountMessages(benchmark::State& state, int batch, double cpuBefore) {
  double messages = static_cast<double>(state.iterations()) * batch;
  state.counters["msgs_per_s"] = benchmark::Counter(messages, benchmark::Counter::kIsRate);
  if (messages > 0) state.counters["cpu_us_per_msg"] = (ProcessCpuMicros() - cpuBefore) / messages;
}

inline std::string PostTo(const hub::WireClient& from, const std::string& to, std::uint32_t cseq) {
  return from.Request("POST", to + "@" + from.Host(), cseq, "bench-sender@" + from.Host(), "hello, hub");
}

// The POSTs of one sender to one receiver, told apart by their CSeq: built
// once and numbered per message, so the sender's own cost stays small
// beside the hub's.
class Posts {
 public:
  Posts(const hub::WireClient& from, const std::string& to) {
    constexpr std::uint32_t kMarker = 4000000000u;
    std::string sample = PostTo(from, to, kMarker);
    std::size_t at = sample.find(std::to_string(kMarker));
    head_ = sample.substr(0, at);
    tail_ = sample.substr(at + std::to_string(kMarker).size());
  }
  void Append(std::string& out, std::uint32_t cseq) const {
    out += head_;
    out += std::to_string(cseq);
    out += tail_;
  }

 private:
  std::string head_, tail_;
};

// The hub's answers to the sender for one POST of that CSeq: its 100 Trying
// and the receiver's 200 passed on.
inline std::string TryingFor(std::uint32_t cseq) {
  return "NXCH/1.1 100 Trying\r\nCseq:POST " + std::to_string(cseq) + "\r\n\r\n";
}
inline std::string OkFor(std::uint32_t cseq) {
  return "NXCH/1.1 200 OK\r\nCseq:POST " + std::to_string(cseq) + "\r\n\r\n";
}
// The same appended to out, as a receiver answers a batch.
inline void AppendOk(std::string& out, std::uint32_t cseq) {
  char digits[10];
  out += "NXCH/1.1 200 OK\r\nCseq:POST ";
  out.append(digits, std::to_chars(digits, digits + sizeof digits, cseq).ptr);
  out += "\r\n\r\n";
}

// What a hub::WireClient does on its socket to read: a wait until the
// socket is readable, then a receive of at most its size. The bytes
// received, 0 on time-out, -1 on close or error.
inline long ReceiveAsWireClient(int fd, char* buf, int timeoutMs) {
  int ready = net::WaitReadable(fd, timeoutMs);
  if (ready <= 0) return ready < 0 ? -1 : 0;
  long n = net::Receive(fd, buf, hub::WireClient::kReadBytes);
  return n > 0 ? n : -1;
}

}  // namespace hubbench
