// Shared by the vendor-API tests: the process set-up (a private Windows
// directory naming the tests' client module, the recording fakes first on the
// library path), the captured trace, and runs of this program as a child with
// another library set-up.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vendorapi/trace.h"
#include "vendorfake.h"

namespace vapitest {

// The lines the client's writer was given since the last call.
std::string Take();
// How often the client's first-load step ran.
int FirstLoads();
// An address as "%p" prints it in trace lines, without the "0x".
std::string Hex(const void* p);
// 'text' with each "{name}" replaced by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

struct ChildRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs one test of this program in a child, with 'vendorDir' first on the
// library path and extra environment entries.
ChildRun RunChild(const std::string& test, const std::string& vendorDir, const std::vector<std::string>& env = {});
// Whether this process is a child run of 'test' (the child tests skip otherwise).
bool InChild();
std::string EnvOr(const char* name, const char* otherwise);

// A page the process may not touch (mapped without access).
const void* NoAccessPage();

// The fake answers with an address.
inline void FakeReturns(const char* member, const void* p) {
  vfake_set_result(member, static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)));
}

// Each test starts with a clean fake, the given flag word and an empty trace;
// the device name of every handle is "dxxxB1C1".
class VendorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static constexpr const char* kName = "dxxxB1C1";
};

}  // namespace vapitest

// Skips a child-only test in an ordinary run.
#define VAPI_CHILD_ONLY() \
  if (!vapitest::InChild()) GTEST_SKIP() << "runs as a child of another test"
