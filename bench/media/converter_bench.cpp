// Converter throughput: in-memory benchmarks of the main conversions, and a
// file mode that converts a whole raw file the way compare_sox.sh times sox:
//   media_bench --convert <kind> <in> <out>
// kinds: mulaw-enc, mulaw-dec, adpcm-enc, adpcm-dec, rate-8k-11k.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velim/cvtmgr.h"

namespace {

struct Kind {
  const char* name;
  CDataFormat from, to;
};

const Kind kKinds[] = {
    {"mulaw-enc", {CODING_Linear, 8000, 16, 1}, {CODING_Mulaw, 8000, 8, 1}},
    {"mulaw-dec", {CODING_Mulaw, 8000, 8, 1}, {CODING_Linear, 8000, 16, 1}},
    {"adpcm-enc", {CODING_Linear, 8000, 16, 1}, {CODING_ADPCM, 8000, 4, 1}},
    {"adpcm-dec", {CODING_ADPCM, 8000, 4, 1}, {CODING_Linear, 8000, 16, 1}},
    {"rate-8k-11k", {CODING_Linear, 8000, 16, 1}, {CODING_Linear, 11025, 16, 1}},
};

constexpr long kChunk = 32000;  // input bytes per call, a multiple of every block

const Kind* FindKind(const std::string& name) {
  for (const Kind& k : kKinds)
    if (name == k.name) return &k;
  return nullptr;
}

CConverter* OpenConverter(const Kind& k) {
  CConverter* c = nullptr;
  bool found = false;
  return CCvtMgr::Open(&c, k.from, k.to, &found) && found ? c : nullptr;
}

// Converts 'in' chunk by chunk; the output is appended to 'out'.
bool ConvertAll(CConverter& c, const std::string& in, std::string* out) {
  std::vector<char> buffer(8 * kChunk);
  for (size_t pos = 0; pos < in.size(); pos += kChunk) {
    const long n = static_cast<long>(std::min<size_t>(kChunk, in.size() - pos));
    std::memcpy(buffer.data(), in.data() + pos, n);
    long got = 0;
    if (!c.Convert(buffer.data(), n, static_cast<long>(buffer.size()), &got)) return false;
    out->append(buffer.data(), got);
  }
  return true;
}

const CDataFormat kLinear8k{CODING_Linear, 8000, 16, 1};

// 'in' converted from one format to another, or empty when that failed.
std::string Converted(const CDataFormat& from, const CDataFormat& to, const std::string& in) {
  const Kind k{"", from, to};
  CConverter* c = OpenConverter(k);
  std::string out;
  if (!c) return out;
  if (!ConvertAll(*c, in, &out)) out.clear();
  CCvtMgr::Close(*c);
  return out;
}

// One minute of a two-tone signal, 16-bit linear at 8 kHz.
std::string Signal() {
  std::vector<int16_t> s(8000 * 60);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(6000 * (std::sin(2 * M_PI * 697 * i / 8000.0) + std::sin(2 * M_PI * 1209 * i / 8000.0)));
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// The signal in the kind's input format.
std::string Input(const Kind& k) {
  const std::string linear = Signal();
  return k.from.GetCoding() == CODING_Linear ? linear : Converted(kLinear8k, k.from, linear);
}

// Null when the output holds the signal: a rate change its length within
// 1 %; a coding, decoded where it is coded, the signal with its noise at
// least 20 dB down (on this signal ADPCM's own is 22 dB down, mu-law's 37).
// compare_sox.sh checks the outputs byte for byte.
const char* OutputFault(const Kind& k, const std::string& out) {
  const std::string signal = Signal();
  if (k.to.GetSamplesPerSecond() != 8000) {
    const double want = static_cast<double>(signal.size()) * k.to.GetSamplesPerSecond() / 8000;
    return std::abs(static_cast<double>(out.size()) - want) <= want / 100 ? nullptr : "the output's length is wrong";
  }
  const std::string heard = k.to.GetCoding() == CODING_Linear ? out : Converted(k.to, kLinear8k, out);
  if (heard.size() != signal.size()) return "the output's length is wrong";
  double power = 0, noise = 0;
  for (size_t i = 0; i + 1 < signal.size(); i += 2) {
    int16_t a, b;
    std::memcpy(&a, signal.data() + i, 2);
    std::memcpy(&b, heard.data() + i, 2);
    power += double(a) * a;
    noise += double(a - b) * (a - b);
  }
  return noise * 100 <= power ? nullptr : "the output is not the signal";
}

void BM_Convert(benchmark::State& state, const Kind* k) {
  const std::string in = Input(*k);
  CConverter* c = OpenConverter(*k);
  std::string out;
  for (auto _ : state) {
    out.clear();
    c->Reset();
    if (!ConvertAll(*c, in, &out)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (const char* fault = OutputFault(*k, out)) state.SkipWithError(fault);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.counters["audio_s_per_s"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  CCvtMgr::Close(*c);
}

// Streams the file through the converter chunk by chunk, as a converter
// stream does.
int ConvertFile(const std::string& kind, const char* inPath, const char* outPath) {
  const Kind* k = FindKind(kind);
  if (!k) return std::fprintf(stderr, "unknown kind %s\n", kind.c_str()), 2;
  const auto start = std::chrono::steady_clock::now();
  FILE* in = std::fopen(inPath, "rb");
  FILE* out = std::fopen(outPath, "wb");
  CConverter* c = OpenConverter(*k);
  if (!in || !out || !c) return std::fprintf(stderr, "cannot open\n"), 1;
  std::vector<char> buffer(8 * kChunk);
  for (size_t n; (n = std::fread(buffer.data(), 1, kChunk, in)) > 0;) {
    long got = 0;
    if (!c->Convert(buffer.data(), static_cast<long>(n), static_cast<long>(buffer.size()), &got))
      return std::fprintf(stderr, "conversion failed\n"), 1;
    std::fwrite(buffer.data(), 1, got, out);
  }
  CCvtMgr::Close(*c);
  std::fclose(in);
  std::fclose(out);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %.4f s\n", kind.c_str(), s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--convert") == 0) return ConvertFile(argv[2], argv[3], argv[4]);
  for (const Kind& k : kKinds) benchmark::RegisterBenchmark(k.name, BM_Convert, &k)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
