// The sound converter's throughput per path against sox on the same files,
// four conversions at once (they take turns on the converter's lock), and
// the resident memory of a one-hour input.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sndflcvt.h"

extern char** environ;

namespace {

constexpr int kSeconds = 10;

// The folder is made on the first call and shared from then on; initialisation of a local static
// is thread-safe, so the threaded benchmark gets one folder too.
const std::string& Dir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/sndflcvt-bench.XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

// Low byte first, as wave files need. Masking also handles negative samples: -2 becomes FE FF.
void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<int>(v & 0xFFFF));
  Put16(s, static_cast<int>(v >> 16));
}

std::string WaveHeader(int rate, int bits, uint32_t dataBytes) {
  std::string h = "RIFF";
  // The RIFF size leaves out its own field and the tag before it: 36 of the 44 header bytes
  // follow, plus the data.
  Put32(h, dataBytes + 36);
  h += "WAVEfmt ";
  Put32(h, 16);
  Put16(h, 1);
  Put16(h, 1);
  Put32(h, static_cast<uint32_t>(rate * bits / 8));
  Put32(h, static_cast<uint32_t>(rate * bits / 8));
  Put16(h, bits / 8);
  Put16(h, bits);
  h += "data";
  Put32(h, dataBytes);
  return h;
}

// Speech-like test audio: two tones with a slow swell.
double Sample(int i, int rate) {
  // The tones add up to at most 0.7 and the swell to at most 1, so the result stays within -0.7 to
  // 0.7 and the scaling in MakeFile cannot overflow a sample.
  const double t = static_cast<double>(i) / rate;
  return (0.4 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 1270 * t)) * (0.6 + 0.4 * std::sin(t));
}

// Written a second at a time, so making a long file holds no more than that.
std::string MakeFile(const std::string& name, int rate, int bits, bool wave, int seconds) {
  const std::string path = Dir() + "/" + name;
  std::ofstream f(path, std::ios::binary);
  // The product is taken in 64 bits because it counts bits before the division: an hour at 44100
  // Hz and 16 bits is about 2.5 billion, too much for a 32-bit int.
  if (wave) f << WaveHeader(rate, bits, static_cast<uint32_t>(int64_t{rate} * seconds * bits / 8));
  for (int second = 0; second < seconds; ++second) {
    std::string data;
    // i is the sample's number in the whole file, so the tones run on without a jump from one
    // second to the next.
    for (int i = second * rate; i < (second + 1) * rate; ++i) {
      const double s = Sample(i, rate);
      // 16-bit samples reach about 22400 either way, and 8-bit bytes lie between 44 and 212. At 4
      // bits one byte stands for two samples, so only even i write: 6000 samples make 3000 bytes.
      // The mask clears the top bit of each half, so -4 (FC) becomes 74.
      if (bits == 16) Put16(data, static_cast<int>(s * 32000));
      else if (bits == 8) data += static_cast<char>(static_cast<int>(128 + s * 120));
      else if (i % 2 == 0) data += static_cast<char>(static_cast<int>(s * 7) & 0x77);
    }
    f << data;
  }
  return path;
}

// One conversion described twice, for SndFlCvt and for sox. The sox list stops before the output
// path, which BM_Sox appends.
struct Path {
  const char* name;
  std::string input;
  SndFlFormat in, out;
  std::vector<std::string> sox;  // after "sox": input options, input, output options, output
};

// Built once, on first use, which also writes the input files. The benchmarks' argument is an
// index into this list, so a new entry needs a wider DenseRange.
std::vector<Path>& Paths() {
  static std::vector<Path> paths = [] {
    std::vector<Path> p;
    const std::string vox = MakeFile("in.vox", 6000, 4, false, kSeconds);
    const std::string ul = MakeFile("in.ul", 8000, 8, false, kSeconds);
    const std::string wav = MakeFile("in44.wav", 44100, 16, true, kSeconds);
    // A raw file has no header, so sox has to be told its type and rate.
    p.push_back({"adpcm6k_to_adpcm8k", vox, {23, 1, 4, 6000, SNDFL_RAW}, {23, 1, 4, 8000, SNDFL_RAW},
                 {"-t", "vox", "-r", "6000", vox, "-t", "vox", "-r", "8000"}});
    p.push_back({"mulaw8k_to_pcm16_11025", ul, {7, 1, 8, 8000, SNDFL_RAW}, {1, 1, 16, 11025, SNDFL_WAVE_KNOWN},
                 {"-t", "ul", "-r", "8000", ul, "-t", "wav", "-r", "11025", "-b", "16", "-e", "signed-integer"}});
    p.push_back({"pcm16_44k_to_pcm16_8k", wav, {0, 0, 0, 0, SNDFL_WAVE_READ}, {1, 1, 16, 8000, SNDFL_WAVE_KNOWN},
                 {wav, "-t", "wav", "-r", "8000"}});
    return p;
  }();
  return paths;
}

// Opening at the end makes the read position the file's size.
long FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  return static_cast<long>(f.tellg());
}

void BM_SndFlCvt(benchmark::State& state) {
  Path& p = Paths()[state.range(0)];
  state.SetLabel(p.name);
  // Each thread writes an output of its own, out0 to out3 with four threads, so callers never
  // share a file.
  const std::string out = Dir() + "/out" + std::to_string(state.thread_index());
  for (auto _ : state) {
    // SndFlCvt gets a writable pointer to the input format, so each iteration passes a fresh copy
    // and the shared entry stays as it was.
    SndFlFormat in = p.in;
    if (SndFlCvt(p.input.c_str(), &in, out.c_str(), &p.out) != SNDFL_OK) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(p.input));
}
BENCHMARK(BM_SndFlCvt)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Four callers at once: the lock serialises them, so the total rate stays
// that of one.
BENCHMARK(BM_SndFlCvt)->Arg(0)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time includes starting a sox process for each conversion, while BM_SndFlCvt calls into this
// process.
void BM_Sox(benchmark::State& state) {
  Path& p = Paths()[state.range(0)];
  state.SetLabel(p.name);
  std::vector<std::string> args{"sox", "-V1"};
  args.insert(args.end(), p.sox.begin(), p.sox.end());
  args.push_back(Dir() + "/sox.out");
  // argv points into the strings of args, so args must be complete first: a later push_back could
  // move them.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    // The order matters: waitpid needs the pid of a successful spawn, and status means something
    // only after a successful wait.
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sox failed or is not installed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * FileBytes(p.input));
}
BENCHMARK(BM_Sox)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak so far, in kilobytes on Linux. It never falls, so a difference shows only growth beyond
// the earlier peak.
long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One hour of 8 kHz mu-law to 16-bit wave: the converter works a second at
// a time, so the peak resident size grows by about nothing.
void BM_OneHourInputMemory(benchmark::State& state) {
  const std::string input = MakeFile("hour.ul", 8000, 8, false, 3600);
  const std::string out = Dir() + "/hour.wav";
  const SndFlFormat wave{1, 1, 16, 8000, SNDFL_WAVE_KNOWN};
  // Read after the input is made, so writing its 28,800,000 bytes does not count as the
  // converter's growth.
  const long before = MaxRssKb();
  for (auto _ : state) {
    SndFlFormat in{7, 1, 8, 8000, SNDFL_RAW};
    if (SndFlCvt(input.c_str(), &in, out.c_str(), &wave) != SNDFL_OK) state.SkipWithError("conversion failed");
  }
  state.counters["rss_growth_kb"] = static_cast<double>(MaxRssKb() - before);
  state.SetBytesProcessed(state.iterations() * FileBytes(input));
}
BENCHMARK(BM_OneHourInputMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
