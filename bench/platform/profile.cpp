// INI read costs: a value from a parsed, unchanged file (cache hit: one
// stat), the same through the UTF-16 form, and a write (lock, parse, atomic
// replace with fsync) for comparison.
#include "platform/ini.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class BenchIni {
public:
    BenchIni() {
        char tmpl[] = "/tmp/qel-bench-ini-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("QEL_WINDIR", dir_.c_str(), 1);
        std::ofstream out(dir_ + "/Bench.ini", std::ios::binary);
        for (int s = 0; s < 200; ++s) {
            out << "[Section" << s << "]\r\n";
            for (int k = 0; k < 20; ++k) out << "Key" << k << "=Value " << s << "." << k << "\r\n";
        }
    }
    ~BenchIni() { std::filesystem::remove_all(dir_); }

private:
    std::string dir_;
};

void BM_GetPrivateProfileString(benchmark::State& state) {
    BenchIni ini;
    char buf[260];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileString("section150", "KEY7", "", buf, sizeof buf, "bench.ini"));
}
BENCHMARK(BM_GetPrivateProfileString);

void BM_GetPrivateProfileStringW(benchmark::State& state) {
    BenchIni ini;
    char16_t buf[260];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileStringW(u"section150", u"KEY7", u"", buf, 260, u"bench.ini"));
}
BENCHMARK(BM_GetPrivateProfileStringW);

void BM_WritePrivateProfileString(benchmark::State& state) {
    BenchIni ini;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WritePrivateProfileString("Section150", "Key7", std::to_string(n++).c_str(), "Bench.ini"));
}
BENCHMARK(BM_WritePrivateProfileString);

}  // namespace

BENCHMARK_MAIN();
