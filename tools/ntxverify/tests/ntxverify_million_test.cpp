// A million records: ntxbuild's index passes ntxverify without findings.
#include <gtest/gtest.h>

#include "table_maker.h"
#include "testing/tool_run.h"

namespace {

using namespace qeltest;
using namespace tooltest;

TEST(NtxverifyMillion, BuiltIndexHasNoFindings) {
  constexpr std::size_t kRecords = 1000000;
  std::string dir = FreshDir("ntxverify_million");
  std::vector<std::vector<std::string>> rows;
  rows.reserve(kRecords);
  // The keys are moved, not copied, out of the temporary list.
  for (std::string& k : sample_keys(kRecords, 10)) rows.push_back({std::move(k)});
  make_table(dir + "/BIG.DBF", {{"KEY", 'C', 10}}, rows);
  // The table is made by now, so the strings are freed before the tools run.
  rows.clear();
  auto b = RunTool("ntxbuild", {"BIG.DBF", "KEY", "BIG.NTX"}, dir);
  ASSERT_EQ(b.code, 0) << b.err;
  auto v = RunTool("ntxverify", {"BIG", "KEY"}, dir);
  EXPECT_EQ(v.code, 0) << v.out.substr(0, 4000);
  // The newline and the comma pin the whole number, so 11000000 would not match.
  EXPECT_NE(v.out.find("\n1000000 keys, "), std::string::npos);
  EXPECT_NE(v.out.find("\nNo errors detected\n"), std::string::npos);
}

}  // namespace
