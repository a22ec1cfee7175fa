// ntxbuild over a table of 1,000,000 records and ntxverify on the result,
// each the best of a few runs of the programs, against SQLite building an
// index over the same keys (CREATE INDEX on a loaded table). Prints seconds
// and the ratios. Run from a build with -DQEL_BENCH=ON:
//   bench/tools_ntx_bench [records] [runs]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sync.h"
#include "table_maker.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 10;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Runs a program in 'dir' with its output discarded: the seconds taken.
double run(const std::vector<std::string>& argv, const std::string& dir) {
  std::FILE* null = std::fopen("/dev/null", "w");
  plat::SpawnOptions opt;
  opt.workingDir = dir;
  opt.stdoutFd = opt.stderrFd = fileno(null);
  auto t = Clock::now();
  HANDLE h = plat::Spawn(argv, opt);
  if (!h) {
    std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
    std::exit(1);
  }
  WaitForSingleObject(h, INFINITE);
  double s = seconds_since(t);
  DWORD code = 1;
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  std::fclose(null);
  if (code != 0) {
    std::fprintf(stderr, "%s ended with %lu\n", argv[0].c_str(), static_cast<unsigned long>(code));
    std::exit(1);
  }
  return s;
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err);
    std::exit(1);
  }
}

// SQLite: the keys loaded into a table, then the index built; the seconds
// of CREATE INDEX.
double sqlite_index(const std::vector<std::string>& keys, const std::string& path) {
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(k TEXT, rec INTEGER);");
  exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    sqlite3_bind_text(ins, 1, keys[i].data(), kWidth, SQLITE_STATIC);
    sqlite3_bind_int64(ins, 2, static_cast<sqlite3_int64>(i + 1));
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(db, "COMMIT");
  auto t = Clock::now();
  exec(db, "CREATE INDEX tk ON t(k, rec);");
  double s = seconds_since(t);
  sqlite3_close(db);
  fs::remove(path);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string dir = (fs::temp_directory_path() / ("qel-ntx-bench-" + std::to_string(GetCurrentProcessId()))).string();
  fs::create_directories(dir);
  std::vector<std::string> keys = tooltest::sample_keys(records, kWidth);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(records);
  for (const std::string& k : keys) rows.push_back({k});
  tooltest::make_table(dir + "/BENCH.DBF", {{"KEY", 'C', kWidth}}, rows);
  rows.clear();
  double build = 1e9, verify = 1e9, sqlite = 1e9;
  for (int i = 0; i < runs; ++i) {
    fs::remove(dir + "/BENCH.NTX");
    build = std::min(build, run({QEL_NTXBUILD, "BENCH.DBF", "KEY", "BENCH.NTX", "-w"}, dir));
    verify = std::min(verify, run({QEL_NTXVERIFY, "BENCH.DBF", "KEY", "BENCH.NTX"}, dir));
    sqlite = std::min(sqlite, sqlite_index(keys, dir + "/bench.db"));
  }
  std::printf("records            %zu (best of %d)\n", records, runs);
  std::printf("ntxbuild           %.3f s\n", build);
  std::printf("ntxverify          %.3f s\n", verify);
  std::printf("sqlite CREATE INDEX %.3f s\n", sqlite);
  std::printf("ntxbuild / sqlite  %.2f\n", build / sqlite);
  std::printf("ntxverify / sqlite %.2f\n", verify / sqlite);
  fs::remove_all(dir);
  return 0;
}
