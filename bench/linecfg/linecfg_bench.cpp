// The line configuration tool's save and load of 10,000 trunk rows and
// 10,000 numbers, and the sqlite3 shell inserting and selecting the same
// rows in one transaction: the tool's cost over the database's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "line_config_model.h"
#include "linedb/line_schema.h"

namespace {

constexpr int kTrunks = 10000;
// Must divide kTrunks without remainder, or the last range would run past the final trunk.
constexpr int kRangeLength = 10;  // 1,000 ranges, neighbours of other programs
constexpr int kNumbers = 10000;

struct Workspace {
  Workspace() {
    char pattern[] = "/tmp/linecfgbenchXXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    dir = mkdtemp(pattern);
    db = dir + "/Big.mdb";
    std::string error;
    linedb::CreateLineDatabase(db, error);
    model.databasePath = db;
    model.programNames = {"Sales", "Support"};
    // The quotient's parity picks the program: trunks 0 to 9 go to Support, 10 to 19 to Sales, 20
    // to 29 to Support again.
    for (int first = 0; first < kTrunks; first += kRangeLength)
      model.trunkRanges.push_back({first, first + kRangeLength - 1, "Fixed", first / kRangeLength % 2 ? "Sales" : "Support"});
    for (int n = 0; n < kNumbers; ++n)
      model.numberAssignments.push_back({n % 2 ? "ANI" : "DNIS", "555-" + std::to_string(100000 + n), "", "Sales"});
    // Reads the ranges and numbers just filled in, so it has to come after both loops.
    WriteShellScript();
  }
  ~Workspace() { std::filesystem::remove_all(dir); }

  // The same rows as the model's save, as the shell's input.
  void WriteShellScript() {
    insertSql = dir + "/insert.sql";
    std::ofstream out(insertSql);
    // Emptying both tables first lets the script run once per iteration and still leave the same
    // row counts.
    out << "BEGIN;DELETE FROM LineAssignment;DELETE FROM VariableLineAssignment;\n";
    // The model holds ranges but the table holds one row per trunk, so 1,000 ranges become 10,000
    // inserts.
    for (const auto& r : model.trunkRanges)
      for (int n = r.first; n <= r.last; ++n)
        out << "INSERT INTO LineAssignment VALUES(" << n << ",'Fixed','" << r.program << "');\n";
    // substr(4) cuts the "555-" off: for n = 7 the row holds '555100007' and, for display,
    // '555-100007'.
    for (const auto& a : model.numberAssignments)
      out << "INSERT INTO VariableLineAssignment VALUES('" << a.numberType << "','555" << a.displayNumber.substr(4)
          << "','" << a.displayNumber << "','" << a.program << "');\n";
    out << "UPDATE DefaultANIProgram SET Program='Sales';UPDATE DefaultDNISProgram SET Program='Sales';COMMIT;\n";
  }
  void Shell(const std::string& arguments) {
    // Blocks until the shell exits; a non-zero status ends the whole benchmark, so a failed
    // command never counts as a timing.
    if (std::system(("sqlite3 '" + db + "' " + arguments).c_str()) != 0) std::abort();
  }

  std::string dir, db, insertSql;
  linecfg::LineConfigModel model;
};

// Built at the first call, which each benchmark makes before its timed loop, and then shared by
// all of them, database included.
Workspace& Shared() {
  static Workspace w;
  return w;
}

void BM_ModelSave(benchmark::State& state) {
  Workspace& w = Shared();
  for (auto _ : state)
    if (!w.model.SaveConfiguration()) state.SkipWithError("save failed");
}
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelLoad(benchmark::State& state) {
  Workspace& w = Shared();
  // Puts the rows in place even when a filter selects this benchmark alone.
  w.model.SaveConfiguration();
  for (auto _ : state) {
    linecfg::LineConfigModel loaded;
    loaded.databasePath = w.db;
    // Comparing range counts checks that the trunk rows were joined again: 1,000 ranges are
    // expected, not 10,000 single trunks.
    if (!loaded.LoadConfiguration() || loaded.trunkRanges.size() != w.model.trunkRanges.size())
      state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellInsert(benchmark::State& state) {
  Workspace& w = Shared();
  for (auto _ : state) w.Shell("< '" + w.insertSql + "'");
}
// Wall time is what counts here, since the work happens in a child process whose CPU time is not
// this one's.
BENCHMARK(BM_ShellInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Inserts nothing itself: it reads the rows that the benchmarks registered before it left behind.
void BM_ShellSelect(benchmark::State& state) {
  Workspace& w = Shared();
  for (auto _ : state)
    w.Shell("'SELECT rowid,* FROM LineAssignment;SELECT rowid,* FROM VariableLineAssignment;"
            "SELECT * FROM Programs;SELECT * FROM ProgramTypes;SELECT * FROM DefaultANIProgram;"
            "SELECT * FROM DefaultDNISProgram' > /dev/null");
}
BENCHMARK(BM_ShellSelect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
