// A bounded fuzz pass over the reader and the call decoding: seeded damage
// to valid KDM messages and calls, run through the fuzz target. Under the
// sanitizers any read out of bounds or leak fails the test.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "debugwire/calls.h"
#include "debugwire/kdm.h"
#include "testing/tool_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::vector<std::string> Seeds() {
  kdm::DebugEvent event{4, u"new value", 1, 3, 0, 120, {{88, {u"6", u"four"}}, {-1, {}}}};
  kdm::TaskList list{{u"/proj/main.kx", u"/proj/other.kx"}, {{0, 2, 105}, {-1, 6, 0}, {1, 1, 0}}};
  std::string kdmStream = Bytes(kdm::BuildStop(kdm::kTypeStop, {0, 100, 1})) + Bytes(kdm::BuildTaskList(list)) +
                          Bytes(kdm::BuildDebugEvent(event)) + Bytes(kdm::BuildRuntimeError(u"617 out of bounds")) +
                          Bytes(kdm::BuildStop(kdm::kTypeStepStop, {2, 7, 0}));
  std::vector<std::string> seeds{kdmStream};
  std::vector<std::uint8_t> call;
  dbgwire::Encode(dbgwire::Request{dbgwire::Method::LoadTask,
                                   {dbgwire::Text{u"prog"}, dbgwire::TextList{{u"a", u"b"}}, std::int32_t{1}}},
                  call);
  seeds.push_back(Bytes(call));
  dbgwire::Encode(dbgwire::Reply{dbgwire::Method::GetVarValue, 0, dbgwire::Value{dbgwire::Text{u"3"}}}, call);
  seeds.push_back(Bytes(call));
  return seeds;
}

TEST(KdmFuzz, DamagedMessagesAndCallsAreReadWithinBounds) {
  std::mt19937 rng(63);
  const std::vector<std::string> seeds = Seeds();
  for (const std::string& s : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  constexpr int kRounds = 20000;
  for (int round = 0; round < kRounds; ++round) {
    std::string input = qeltest::Damage(seeds[round % seeds.size()], rng);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  }
}

}  // namespace
