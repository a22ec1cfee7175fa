// A fuzz target written once for two drivers. Built with QEL_LIBFUZZER (by
// tools/fuzz/run_libfuzzer.sh, clang and -fsanitize=fuzzer) the body is
// libFuzzer's LLVMFuzzerTestOneInput; in the normal build it is a GoogleTest
// case that feeds it the seed files of a folder and a bounded number of
// random mutations of them, so every test run exercises it briefly.
//
//   QEL_FUZZ_TARGET(GkpReader, "seeds") { ...use data, size...; }
//
// The seed folder is relative to the test's source folder.
#pragma once
#include <cstddef>
#include <cstdint>

#ifdef QEL_LIBFUZZER

#define QEL_FUZZ_TARGET(name, seeds) \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

#else

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qeltest {

inline constexpr int kFuzzMutations = 3000;

inline void RunFuzzPass(int (*target)(const std::uint8_t*, std::size_t), const char* seedDir) {
  const char* base = std::getenv("QEL_TEST_SOURCE_DIR");
  std::vector<std::string> seeds;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(base ? base : ".") / seedDir, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << seedDir;
  auto run = [&](const std::string& s) { target(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
  for (const std::string& s : seeds)
    for (std::size_t n = 0; n <= s.size(); n += 1 + s.size() / 64) run(s.substr(0, n));  // every cut
  std::mt19937 rng(12345);
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int i = 0; i < kFuzzMutations; ++i) {
    std::string s = seeds[pick(seeds.size())];
    for (int k = 1 + static_cast<int>(pick(4)); k > 0; --k) {
      std::size_t at = pick(s.size() + 1);
      switch (pick(4)) {
        case 0: if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256)); break;
        case 1: s.erase(at, pick(16)); break;
        case 2: {
          const std::string& other = seeds[pick(seeds.size())];
          s.insert(at, other.substr(pick(other.size() + 1), pick(32)));
          break;
        }
        default: s.insert(at, 1, static_cast<char>(pick(256))); break;
      }
    }
    run(s);
  }
}

}  // namespace qeltest

#define QEL_FUZZ_TARGET(name, seeds)                                       \
  static int QelFuzz_##name(const std::uint8_t* data, std::size_t size);  \
  TEST(Fuzz, name) { qeltest::RunFuzzPass(QelFuzz_##name, seeds); }       \
  static int QelFuzz_##name(const std::uint8_t* data, std::size_t size)

#endif
