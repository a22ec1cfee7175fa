// Every tool given cut or damaged input ends with a message and a status of
// its own, never a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "index_fixture.h"
#include "table_maker.h"
#include "testing/tool_run.h"

namespace {

using namespace qeltest;
using namespace tooltest;

// Rounds for each target; every round starts the tool as a new process.
constexpr int kRounds = 10;

// Returns a copy that is either cut short or has some bytes overwritten; the good text itself
// stays as it is.
std::string damage(const std::string& good, std::mt19937& rng) {
  std::string b = good;
  // An empty input would make the remainders below divide by zero.
  if (b.empty()) return b;
  // About one copy in four is cut, to a length from 0 to one less than the full size.
  if (rng() % 4 == 0) return b.substr(0, rng() % b.size());
  // One to eight bytes are replaced, and the same place may be hit twice.
  int n = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < n; ++i) b[rng() % b.size()] = static_cast<char>(rng());
  return b;
}

struct Target {
  const char* tool;
  std::string file;                  // the input to damage, inside the folder
  std::vector<std::string> args;
};

// A process killed by a signal is commonly reported as 128 plus the signal number, such as 139 for
// SIGSEGV, so 0 to 127 counts as the tool's own status. The text is searched as well, since a
// sanitizer can print a report without such a status.
void expect_clean_end(const ToolRun& r, const std::string& what) {
  EXPECT_GE(r.code, 0) << what;
  EXPECT_LT(r.code, 128) << what << "\n" << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
}

TEST(ToolInputs, DamagedInputsNeverCrash) {
  std::string dir = FreshDir("fuzz_inputs");
  build_indexed(dir, sample_keys(400, 6), 6);
  WriteFile(dir + "/def.txt", "name,C,20\namount,N,10,2\nflag,L,1\nday,D,8\n");
  WriteFile(dir + "/plug.def", "Dial, 2\nAny, ?\nStart, s\nStop, x\n");
  WriteFile(dir + "/text.txt", "a Cat, a CAT and a cat\n");
  // rllgen gets -o because its output files may be there from an earlier round.
  Target targets[] = {
      {"dbfdump", "KEYS.DBF", {"KEYS.DBF"}},
      {"dbfdump", "KEYS.DBF", {"-c;", "KEYS.DBF"}},
      {"ntxdump", "KEYS.NTX", {"KEYS.NTX"}},
      {"ntxverify", "KEYS.NTX", {"KEYS.DBF", "KEY", "KEYS.NTX"}},
      {"ntxverify", "KEYS.DBF", {"KEYS.DBF", "KEY"}},
      {"ntxremove", "KEYS.DBF", {"KEYS.DBF", "KEY"}},
      {"ntxbuild", "KEYS.DBF", {"KEYS.DBF", "NO", "NEW.NTX", "-w"}},
      {"dbfbuild", "def.txt", {"OUT.DBF", "def.txt"}},
      {"rllgen", "plug.def", {"plug.def", "-o"}},
      {"textswap", "text.txt", {"cat", "dog", "text.txt"}},
  };
  // The fixed seed repeats the same damage on each run. All targets draw from this one generator,
  // so adding or moving a target changes the damage for those after it.
  std::mt19937 rng(20261214);
  for (const Target& t : targets) {
    std::string good = ReadFile(dir + "/" + t.file);
    for (int round = 0; round < kRounds; ++round) {
      // Each round damages the good content afresh, so damage does not pile up.
      WriteFile(dir + "/" + t.file, damage(good, rng));
      std::remove((dir + "/NEW.NTX").c_str());
      ToolRun r = RunTool(t.tool, t.args, dir);
      expect_clean_end(r, std::string(t.tool) + " round " + std::to_string(round));
      // Stops at the first failure, before the good file is put back, so the input that caused it
      // is still in the folder.
      if (HasFailure()) return;
    }
    // Later targets read the same files and need them whole.
    WriteFile(dir + "/" + t.file, good);
  }
}

}  // namespace
