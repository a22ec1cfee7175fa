// The engine's builtin table agrees with the compiler's table of the same builtins.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "engine/builtins.h"

TEST(BuiltinNames, EngineNumbersMatchTheCompilerTable) {
  std::string path = std::string(getenv("QEL_TEST_SOURCE_DIR")) + "/../../../compiler/src/builtin_rows.inc";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::regex row(R"re(\{"(\w+)", *\d+, *\d+, *(\d+)\})re");
  std::map<int, std::string> first;   // the engine name is the first row of each number
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, row)) first.emplace(std::stoi(m[2]), m[1]);
  ASSERT_GT(first.size(), 700u);
  for (int n = 0; n < kBuiltinCount; ++n) {
    auto it = first.find(n);
    if (it == first.end()) EXPECT_EQ(std::string(builtin_name(n)), "bi_" + std::to_string(n));
    else EXPECT_EQ(std::string(builtin_name(n)), it->second) << n;
  }
  EXPECT_EQ(std::string(builtin_name(763)), "bi_763");
}

TEST(BuiltinNames, CoreBuiltinsAreInstalled) {
  register_core_builtins();
  for (int n : {99, 281, 422}) EXPECT_NE(bi_handler(n), nullptr) << builtin_name(n);
  EXPECT_FALSE(bi_register(kBuiltinCount, nullptr));
}
