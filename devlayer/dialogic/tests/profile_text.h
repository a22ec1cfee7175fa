// The profile as text for comparisons: one line per entry in store order.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "velim/enum_names.h"
#include "velim/profile.h"

namespace dialogictest {

inline std::vector<std::vector<int>> g_paths;
inline void CollectPath(CProfile&, int* const path, int depth) { g_paths.emplace_back(path, path + depth); }

inline std::string Element(int e) {
  if (static_cast<uint32_t>(e) & PROFILE_NUMBER_BIT) return std::to_string(e & ~PROFILE_NUMBER_BIT);
  return StripPrefix(RegIdToStr(static_cast<REGID>(e)));
}

// A golden profile text of tests/golden/.
inline std::string ReadGolden(const std::string& name) {
  std::ifstream in(std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/tests/golden/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One line per entry in store order: "Techs\2002\Devs\0\DevName = "R4DxMediaB1C1"";
// the scan's time and build stamps read "(stamp)".
inline std::string ProfileText(CProfile& profile) {
  g_paths.clear();
  EXPECT_TRUE(profile.Traverse(&CollectPath));
  std::ostringstream out;
  for (const std::vector<int>& path : g_paths) {
    const int id = path.back();
    for (size_t i = 0; i + 1 < path.size(); ++i) out << Element(path[i]) << '\\';
    out << Element(id) << " = ";
    REGTYPE type;
    EXPECT_TRUE(profile.Cd(path.data(), static_cast<int>(path.size()) - 1) && profile.GetType(id, &type));
    if (id == REGID_ScanDateTime || id == REGID_VelimBuildDate) {
      out << "(stamp)\n";
    } else if (type == REGTYPE_Str) {
      char text[512];
      int needed = 0;
      EXPECT_TRUE(profile.GetStr(id, text, sizeof text, &needed));
      out << '"' << text << "\"\n";
    } else if (type == REGTYPE_Bool) {
      bool b = false;
      EXPECT_TRUE(profile.GetBool(id, &b));
      out << (b ? "true" : "false") << '\n';
    } else {
      int v = 0;
      EXPECT_TRUE(profile.GetInt(id, &v));
      out << v << '\n';
    }
  }
  return out.str();
}

}  // namespace dialogictest
