// Reference data from sox, run at test time, and the bound test client that
// records the layer's error reports.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../core/tests/test_support.h"

namespace mediatest {

// The sox program on PATH, or empty.
inline std::string FindSox() {
  const std::string path = velimtest::EnvOr("PATH", "/usr/bin:/bin");
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find(':', start);
    const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/sox";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

#define SKIP_WITHOUT_SOX()                                   \
  do {                                                       \
    if (mediatest::FindSox().empty()) GTEST_SKIP() << "sox not installed"; \
  } while (0)

// Runs sox with the arguments; input bytes go to a file, output is read back.
// Empty on failure (the test then fails on the size).
inline std::string Sox(const std::vector<std::string>& inFormat, const std::string& input,
                       const std::vector<std::string>& outFormat) {
  const std::string dir = velimtest::MakeTempDir("sox");
  velimtest::WriteFile(dir + "/in", input);
  std::vector<std::string> args{"-D"};
  args.insert(args.end(), inFormat.begin(), inFormat.end());
  args.push_back(dir + "/in");
  args.insert(args.end(), outFormat.begin(), outFormat.end());
  args.push_back(dir + "/out");
  const velimtest::ChildResult r = velimtest::WaitHelper(velimtest::StartProgram(FindSox(), args));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out = velimtest::ReadFile(dir + "/out");
  for (const char* f : {"/in", "/out"}) unlink((dir + f).c_str());
  rmdir(dir.c_str());
  return out;
}

inline std::string ToBytes(const std::vector<int16_t>& samples) {
  std::string s(samples.size() * 2, '\0');
  std::memcpy(s.data(), samples.data(), s.size());
  return s;
}

inline std::vector<int16_t> ToSamples(const std::string& bytes) {
  std::vector<int16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

}  // namespace mediatest
