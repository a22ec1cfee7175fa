// 240 voice channels of the simulated board in real time, each with an audio
// provider as the recognition client drives it: a prompt written in 100 ms
// pieces a little ahead of the play while the caller's side is read back,
// both at once; the board's clock jitters (it wakes up late and catches up
// in bursts), and in a second run the client oversleeps at random as well. Then the same audio through the channels' own play and record
// from memory, one after the other, in the same run.
//
// Reported:
// - pads: bytes of silence the provider put into prompts because the board
//   read faster than the client had written (the prompt holds no 0xFF);
// - drop_warnings: "Record buffer full" warnings (the client read too late);
// - shim_cpu_us_per_channel_s, own_cpu_us_per_channel_s: the process's CPU
//   time per second of audio moved on one channel in one direction, and
//   cpu_ratio, the first over the second;
// - lock_hold_max_us, lock_hold_p999_us: the longest hold of the provider's
//   process lock, and the hold 99.9 % of the holds stayed within (to a
//   factor of two); holds include the holder's time off the processor.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lock_timing.h"
#include "platform/dynlib.h"
#include "sim/board.h"
#include "speech/audioprovider.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kChannels = 240;
constexpr int kLinesPerBoard = 24;
constexpr int kAudioMs = 10000;
constexpr int kBytesPerMs = 8;  // 8 kHz mu-law
constexpr int kPieceMs = 100;   // what the client writes at a time
constexpr int kLeadMs = 600;    // how far ahead of the play it writes
constexpr int kJitterMs = 20;
constexpr auto kPass = 20ms;  // the client's round over its channels, at least
constexpr auto kGiveUp = 60s;
constexpr AudioFormat kMulaw{8000, 8, AUDIO_ENCODING_MULAW};
constexpr unsigned char kPad = 0xFF;

std::string Inventory() {
  std::string text = "[Simulator]\nControl=off\nTimeScale=1\nJitterMs=" + std::to_string(kJitterMs) + "\n";
  std::string csp;
  for (int c = 1; c <= kLinesPerBoard; ++c) csp += (c > 1 ? "," : "") + std::to_string(c);
  for (int board = 1; board * kLinesPerBoard <= kChannels; ++board)
    text += "[Board" + std::to_string(board) + "]\nKind=analog\nChannels=" + std::to_string(kLinesPerBoard) +
            "\nCsp=" + csp + "\n";
  return text;
}

std::string ChannelName(int i) {
  return "dxxxB" + std::to_string(i / kLinesPerBoard + 1) + "C" + std::to_string(i % kLinesPerBoard + 1);
}

std::string Prompt() {
  std::string s(static_cast<size_t>(kAudioMs) * kBytesPerMs, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(0x10 + (i * 7 + (i >> 8)) % 0xE0);
  return s;
}

// The provider's reports, and the vendor calls' trace, go to standard output
// when no host is found: they are kept in a file while a load runs.
class ReportFile {
 public:
  ReportFile() : path_(std::filesystem::temp_directory_path() / ("shim_bench." + std::to_string(getpid()))) {
    std::fflush(stdout);
    saved_ = dup(1);
    std::freopen(path_.c_str(), "w", stdout);
  }
  ~ReportFile() { Restore(), std::filesystem::remove(path_); }
  // Restores standard output and counts the lines holding 'text'.
  long Count(const std::string& text) {
    Restore();
    std::ifstream in(path_);
    long n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }
  std::filesystem::path path_;
  int saved_ = -1;
};

struct ShimChannel {
  AudioProviderInfo* provider = nullptr;
  size_t written = 0;
  long read = 0;
  bool ended = false;
  std::atomic<bool> done{false};
  static void PlayDone(void* self, int) { static_cast<ShimChannel*>(self)->done = true; }
};

struct Figures {
  double cpuSeconds = 0;
  long pads = 0, drops = 0, readBytes = 0;
  std::string failure;
};

// One pass of the client over a channel: what falls due of the prompt, what
// the caller's side holds, and the provider's events.
void Serve(ShimChannel& c, const std::string& prompt, Clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  const size_t due = std::min(prompt.size(), static_cast<size_t>((ms + kLeadMs) / kPieceMs * kPieceMs * kBytesPerMs));
  while (c.written < due) {
    int accepted = 0;
    const int n = static_cast<int>(std::min<size_t>(kPieceMs * kBytesPerMs, due - c.written));
    if (c.provider->WritePlayback(prompt.data() + c.written, n, 0, &accepted) != NUANCE_OK || accepted == 0) break;
    c.written += static_cast<size_t>(accepted);
  }
  if (c.written == prompt.size() && !c.ended) c.ended = c.provider->EndPlayback() == NUANCE_OK;
  char buffer[4096];
  for (int count = sizeof buffer; count == static_cast<int>(sizeof buffer);) {
    count = 0;
    c.provider->ReadRecording(buffer, sizeof buffer, &count, 0);
    c.read += count;
  }
  c.provider->ServiceEvents();
}

// 'stallMs': the most the client oversleeps after a round, at random (0: never).
Figures ThroughTheProvider(AudioProviderLoadMethods entry, const std::string& prompt, int stallMs) {
  Figures f;
  std::vector<ShimChannel> channels(kChannels);
  for (int i = 0; i < kChannels; ++i) {
    ShimChannel& c = channels[i];
    const AudioProviderParameter none[] = {{nullptr, nullptr}};
    if (entry(&c.provider, "Dialogic_Orvel") != NUANCE_OK || !c.provider ||
        c.provider->Open(ChannelName(i).c_str(), &kMulaw, none, 0) != NUANCE_OK) {
      for (ShimChannel& opened : channels)
        if (opened.provider) opened.provider->release(opened.provider);
      return f.failure = ChannelName(i) + ": the provider did not open", f;
    }
    c.provider->SetPlaybackDoneCallback(&ShimChannel::PlayDone, &c);
  }
  ReportFile reports;
  const std::clock_t cpuStart = std::clock();
  const auto start = Clock::now();
  int first = 0, second = 0;
  for (ShimChannel& c : channels)
    if (c.provider->StartRecording(&first, &second) != NUANCE_OK || c.provider->StartPlayback(&first, &second) != NUANCE_OK)
      f.failure = "a recording or playback did not start";
  for (int finished = 0; f.failure.empty() && finished < kChannels;) {
    if (Clock::now() - start > kGiveUp) f.failure = "the prompts did not end in time";
    finished = 0;
    for (ShimChannel& c : channels) {
      Serve(c, prompt, Clock::now() - start);
      finished += c.done;
    }
    std::this_thread::sleep_for(kPass + std::chrono::milliseconds(stallMs ? random() % stallMs : 0));
  }
  for (ShimChannel& c : channels) c.provider->StopRecording(), f.readBytes += c.read;
  f.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  f.drops = reports.Count("Record buffer full");
  for (int i = 0; i < kChannels; ++i) {
    const std::string sent = simboard::Transmitted(ChannelName(i));
    f.pads += std::count(sent.begin(), sent.end(), static_cast<char>(kPad));
    channels[i].provider->release(channels[i].provider);
  }
  return f;
}

// The channels' own play, then record, of the same audio from and to memory.
Figures ThroughTheChannels(const std::string& prompt) {
  Figures f;
  std::vector<int> handles;
  std::vector<std::string> records(kChannels, std::string(prompt.size(), '\0'));
  std::vector<DX_IOTT> iotts(kChannels);
  DX_XPB mulaw{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};
  ReportFile trace;
  for (int i = 0; i < kChannels; ++i) handles.push_back(dx_open(ChannelName(i).c_str(), 0));
  const std::clock_t cpuStart = std::clock();
  for (bool recording : {false, true}) {
    for (int i = 0; i < kChannels; ++i) {
      DX_IOTT& io = iotts[i];
      io = DX_IOTT{};
      io.io_type = IO_MEM | IO_EOT;
      io.io_bufp = recording ? records[i].data() : const_cast<char*>(prompt.data());
      io.io_length = static_cast<int>(prompt.size());
      const int r = recording ? dx_reciottdata(handles[i], &io, nullptr, &mulaw, EV_ASYNC)
                              : dx_playiottdata(handles[i], &io, nullptr, &mulaw, EV_ASYNC);
      if (r != 0) f.failure = ChannelName(i) + (recording ? ": record" : ": play") + " refused";
    }
    const auto start = Clock::now();
    for (int i = 0; f.failure.empty() && i < kChannels; ++i)
      while (ATDX_STATE(handles[i]) != CS_IDLE) {
        if (Clock::now() - start > kGiveUp) f.failure = "the channels did not finish in time";
        if (!f.failure.empty()) break;
        std::this_thread::sleep_for(kPass);
      }
  }
  f.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  for (int h : handles) dx_close(h);
  return f;
}

void ProviderAgainstOwnPlayAndRecord(benchmark::State& state) {
  const std::string windir = std::filesystem::temp_directory_path() / ("shim_bench_win." + std::to_string(getpid()));
  std::filesystem::create_directories(windir);
  setenv("QEL_WINDIR", windir.c_str(), 1);
  setenv("QEL_LIBPATH", QEL_LIB_DIR, 1);
  SetVendorBindingWithoutClient();
  if (std::string why = simboard::Configure(Inventory()); !why.empty()) return state.SkipWithError(why.c_str());
  AudioProviderLoadMethods entry = nullptr;
  BindProc(LoadLibrary("apDialogic_Orvel.dll"), "Dialogic_OrvelLoadMethods", entry);
  if (!entry) return state.SkipWithError("the provider library did not load");
  const std::string prompt = Prompt();
  Figures shim, own;
  for (auto _ : state) {
    simboard::Reset();
    simboard::ClearCaptures();
    locktiming::Clear();
    shim = ThroughTheProvider(entry, prompt, static_cast<int>(state.range(0)));
    if (!shim.failure.empty()) return state.SkipWithError(shim.failure.c_str());
    simboard::Reset();
    own = ThroughTheChannels(prompt);
    if (!own.failure.empty()) return state.SkipWithError(own.failure.c_str());
  }
  // Each channel moved the audio once each way.
  const double channelSeconds = kChannels * 2.0 * kAudioMs / 1000.0;
  state.counters["pads"] = static_cast<double>(shim.pads);
  state.counters["drop_warnings"] = static_cast<double>(shim.drops);
  state.counters["read_s_per_channel"] = static_cast<double>(shim.readBytes) / kChannels / kBytesPerMs / 1000.0;
  state.counters["shim_cpu_us_per_channel_s"] = shim.cpuSeconds / channelSeconds * 1e6;
  state.counters["own_cpu_us_per_channel_s"] = own.cpuSeconds / channelSeconds * 1e6;
  state.counters["cpu_ratio"] = own.cpuSeconds > 0 ? shim.cpuSeconds / own.cpuSeconds : 0;
  state.counters["lock_hold_max_us"] = static_cast<double>(locktiming::LongestHoldNs()) / 1000.0;
  state.counters["lock_hold_p999_us"] = static_cast<double>(locktiming::HoldAtMostNs(0.999)) / 1000.0;
  state.counters["lock_holds"] = static_cast<double>(locktiming::Holds());
  std::filesystem::remove_all(windir);
}

// The argument: the most the client oversleeps after a round, in ms.
BENCHMARK(ProviderAgainstOwnPlayAndRecord)->Arg(0)->Arg(1500)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
