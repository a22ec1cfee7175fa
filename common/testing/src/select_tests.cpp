/*
 * Narrows a GoogleTest run to the tests written in given source files. The --sources= option is
 * taken out of the arguments, the registered tests are checked by their file and against the
 * filter in force, and the names that pass become the new filter. This has to happen after
 * InitGoogleTest, which reads the user's filter, and before RUN_ALL_TESTS.
 */
#include "qeltest/select.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kOption[] = "--sources=";

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The compiler may have been given the file by a longer or a relative path.
bool from_source(const char* file, const std::vector<std::string>& sources) {
  // "src/gui.cpp" matches "/work/src/gui.cpp", but "gui.cpp" does not match "/work/mygui.cpp", as
  // no '/' stands before the tail. The size test keeps that index from wrapping below zero.
  const std::string f = file ? file : "";
  for (const std::string& s : sources)
    if (f == s || (f.size() > s.size() && f.ends_with(s) && f[f.size() - s.size() - 1] == '/')) return true;
  return false;
}

// With no flags set, '*' also matches the '/' in the names of parameterised tests.
bool matches_any(const std::string& name, const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns)
    if (fnmatch(p.c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

// GoogleTest's filter: positive patterns, then '-' and negative ones.
bool passes_filter(const std::string& name, const std::string& filter) {
  // "A.*:B.*-A.Slow" gives the positives A.* and B.* and the negative A.Slow. "-A.Slow" alone
  // leaves no positives, which admits every other name.
  const std::size_t dash = filter.find('-');
  const std::vector<std::string> positive = split(filter.substr(0, dash), ':');
  const std::vector<std::string> negative =
      dash == std::string::npos ? std::vector<std::string>{} : split(filter.substr(dash + 1), ':');
  return (positive.empty() || matches_any(name, positive)) && !matches_any(name, negative);
}

// Takes --sources=... out of the arguments; empty when it was not given.
std::string take_option(int* argc, char** argv) {
  std::string value;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    // sizeof counts the closing zero, hence the - 1. If the option is repeated, the last one wins.
    if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0)
      value = argv[i] + sizeof kOption - 1;
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
  return value;
}

}  // namespace

bool qel_select_tests(int* argc, char** argv) {
  const std::string option = take_option(argc, argv);
  // A bare "--sources=" counts as not given, and the run stays as it was.
  if (option.empty()) return true;
  const std::vector<std::string> sources = split(option, ',');
  const std::string filter = GTEST_FLAG_GET(filter);
  std::string chosen;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      const std::string name = std::string(suite.name()) + "." + test.name();
      if (!from_source(test.file(), sources) || !passes_filter(name, filter)) continue;
      chosen += (chosen.empty() ? "" : ":") + name;
    }
  }
  // The mains turn this false into exit code 1, so a mistyped source name does not pass as a
  // successful run.
  if (chosen.empty()) {
    std::fprintf(stderr, "No test of %s is to run\n", option.c_str());
    return false;
  }
  GTEST_FLAG_SET(filter, chosen);
  return true;
}
