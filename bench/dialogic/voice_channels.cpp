// Plays and records on 240 voice channels of the simulated board at once, in
// scaled time, through the vendor wrappers and the event library's handler
// (as the voice channel device does). Each channel plays, then records, a
// few seconds of mu-law from and to memory, over several rounds.
//
// Reported:
// - cpu_us_per_channel_s: the process's CPU time (board clock and bus, event
//   thread, wrappers and this client) per second of audio on one channel;
// - p50_ms, p99_ms: event-to-completion latency, from the moment a play or
//   record has moved its last byte in simulated time (its start plus its
//   length, at the time scale) to the handler holding its completion event,
//   in real milliseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/bench_env.h"
#include "sim/board.h"
#include "vendor/srl.h"
#include "vendor/voice.h"

namespace {

constexpr int kChannels = 240;
constexpr int kLinesPerBoard = 24;
constexpr int kAudioMs = 2000;       // one play or one record
constexpr int kRounds = 3;           // play + record on every channel
constexpr int kMulawBytesPerMs = 8;  // 8 kHz, 8 bits
constexpr long kWaitRealMs = 300000;

using Clock = std::chrono::steady_clock;

std::string Inventory(double scale) {
  std::string text = "[Simulator]\nControl=off\nCapture=off\nTimeScale=" + std::to_string(scale) + "\n";
  for (int board = 1; board * kLinesPerBoard <= kChannels; ++board)
    text += "[Board" + std::to_string(board) + "]\nKind=analog\nChannels=" + std::to_string(kLinesPerBoard) + "\n";
  return text;
}

struct Channel {
  int handle = -1;
  int round = 0;
  bool recording = false;
  Clock::time_point due;  // when the running function's last byte falls due
  std::string record;
  DX_IOTT iott{};
};

class VoiceLoad {
 public:
  VoiceLoad(double scale, const std::string& prompt) : scale_(scale), prompt_(prompt) {}
  ~VoiceLoad() {
    if (self_ == this) sr_dishdlr(EV_ANYDEV, EV_ANYEVT, &OnEvent), self_ = nullptr;
    for (Channel& c : channels_) dx_close(c.handle);
  }

  std::string Open() {
    channels_.resize(kChannels);
    for (int i = 0; i < kChannels; ++i) {
      std::string name = "dxxxB" + std::to_string(i / kLinesPerBoard + 1) + "C" + std::to_string(i % kLinesPerBoard + 1);
      channels_[i].handle = dx_open(name.c_str(), 0);
      if (channels_[i].handle < 0) return name + " does not open";
      channels_[i].record.assign(static_cast<size_t>(kAudioMs) * kMulawBytesPerMs, '\0');
      byHandle_.resize(std::max<size_t>(byHandle_.size(), channels_[i].handle + 1), -1);
      byHandle_[channels_[i].handle] = i;
    }
    self_ = this;
    if (sr_enbhdlr(EV_ANYDEV, EV_ANYEVT, &OnEvent) != 0) return "the event handler was refused";
    return {};
  }

  std::string Start() {
    for (Channel& c : channels_)
      if (!Begin(c)) return Failure();
    return {};
  }

  int Finished() const { return finished_.load(); }
  std::string Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  std::vector<double> TakeLatencies() {
    std::lock_guard lock(mutex_);
    return std::move(latenciesMs_);
  }

 private:
  static long OnEvent() {
    VoiceLoad* self = self_;
    const long dev = sr_getevtdev(0);
    if (!self || dev < 0 || dev >= static_cast<long>(self->byHandle_.size()) || self->byHandle_[dev] < 0) return 1;
    self->Completed(self->channels_[self->byHandle_[dev]], sr_getevttype(0));
    return 0;
  }

  // The next play or record of the channel, timed from now.
  bool Begin(Channel& c) {
    DX_XPB mulaw{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};
    c.iott = DX_IOTT{};
    c.iott.io_type = IO_MEM | IO_EOT;
    c.iott.io_bufp = c.recording ? c.record.data() : const_cast<char*>(prompt_.data());
    c.iott.io_length = static_cast<int>(c.recording ? c.record.size() : prompt_.size());
    c.due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(kAudioMs / scale_));
    int r = c.recording ? dx_reciottdata(c.handle, &c.iott, nullptr, &mulaw, EV_ASYNC)
                        : dx_playiottdata(c.handle, &c.iott, nullptr, &mulaw, EV_ASYNC);
    if (r != 0) Fail(c, c.recording ? "record" : "play");
    return r == 0;
  }

  void Completed(Channel& c, long type) {
    const auto now = Clock::now();
    if (type != (c.recording ? TDX_RECORD : TDX_PLAY)) return;
    if (ATDX_TERMMSK(c.handle) != TM_EOD || ATDX_TRCOUNT(c.handle) != static_cast<long>(kAudioMs) * kMulawBytesPerMs)
      return Fail(c, "an incomplete transfer");
    {
      std::lock_guard lock(mutex_);
      latenciesMs_.push_back(std::chrono::duration<double, std::milli>(now - c.due).count());
    }
    if (c.recording && ++c.round == kRounds) {
      ++finished_;
      return;
    }
    c.recording = !c.recording;
    Begin(c);
  }

  void Fail(Channel& c, const char* what) {
    std::lock_guard lock(mutex_);
    if (failure_.empty())
      failure_ = std::string(ATDV_NAMEP(c.handle)) + ": " + what + ": error " + std::to_string(ATDV_LASTERR(c.handle));
  }

  static inline VoiceLoad* self_ = nullptr;
  const double scale_;
  const std::string& prompt_;
  std::vector<Channel> channels_;
  std::vector<int> byHandle_;
  std::atomic<int> finished_{0};
  std::mutex mutex_;
  std::string failure_;
  std::vector<double> latenciesMs_;
};

std::string Prompt() {
  std::string s(static_cast<size_t>(kAudioMs) * kMulawBytesPerMs, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + (i >> 8));
  return s;
}

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  auto at = v.begin() + static_cast<long>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), at, v.end());
  return *at;
}

void PlayAndRecord(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  if (velimbench::UsePrivateDirs().empty()) return state.SkipWithError("the benchmark's client module did not load");
  std::string libpath = std::string(SIM_LIB_DIR) + ":" + getenv("QEL_LIBPATH");
  setenv("QEL_LIBPATH", libpath.c_str(), 1);
  if (std::string why = simboard::Configure(Inventory(scale)); !why.empty()) return state.SkipWithError(why.c_str());
  const std::string prompt = Prompt();
  std::vector<double> latencies;
  double cpuSeconds = 0;
  for (auto _ : state) {
    simboard::Reset();
    VoiceLoad load(scale, prompt);
    if (std::string why = load.Open(); !why.empty()) return state.SkipWithError(why.c_str());
    const std::clock_t cpuStart = std::clock();
    if (std::string why = load.Start(); !why.empty()) return state.SkipWithError(why.c_str());
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitRealMs);
    while (load.Finished() < kChannels && load.Failure().empty() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (std::string why = load.Failure(); !why.empty()) return state.SkipWithError(why.c_str());
    if (load.Finished() < kChannels) return state.SkipWithError("the channels did not finish in time");
    std::vector<double> mine = load.TakeLatencies();
    latencies.insert(latencies.end(), mine.begin(), mine.end());
  }
  const double channelSeconds =
      static_cast<double>(state.iterations()) * kChannels * kRounds * 2 * kAudioMs / 1000.0;
  state.counters["cpu_us_per_channel_s"] = cpuSeconds / channelSeconds * 1e6;
  state.counters["p50_ms"] = Percentile(latencies, 0.50);
  state.counters["p99_ms"] = Percentile(latencies, 0.99);
}

BENCHMARK(PlayAndRecord)->Arg(1)->Arg(4)->Arg(10)->Arg(40)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
