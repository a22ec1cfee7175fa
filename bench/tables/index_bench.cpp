// Index builds, insertions and seeks over a million records, each beside
// SQLite doing the same work: the same keys in the same order, the same
// probes in the same order, and the results counted and checked against
// what the keys say. SQLite gets the memory the NTX page store has, as its
// page cache, and neither journal nor syncs. compare.sh runs the pairs in
// rounds, all pairs' runs shuffled together, and prints the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "ntx_index.h"
#include "ntx_page.h"

namespace {

constexpr int kKey = 10, kRecords = 1000000, kSeeks = 100000;
constexpr long kCacheKiB = static_cast<long>(kNtxStorePages) * kNtxPage / 1024;

struct Data {
  std::vector<std::string> keys;   // record i + 1's key
  std::vector<int> probes;         // records whose keys are sought, in order
  long long firstRecSum = 0;       // over the probes: the lowest record holding the key
};

Data make_data() {
  Data d;
  std::mt19937 rng(7);
  d.keys.resize(kRecords);
  char buf[16];
  for (auto& k : d.keys) {
    std::snprintf(buf, sizeof buf, "%010u", static_cast<unsigned>(rng()));
    k = buf;
  }
  std::unordered_map<std::string, int> first;
  for (int i = kRecords; i >= 1; --i) first[d.keys[i - 1]] = i;
  std::mt19937 probe(11);
  for (int i = 0; i < kSeeks; ++i) {
    d.probes.push_back(static_cast<int>(probe() % kRecords) + 1);
    d.firstRecSum += first[d.keys[d.probes.back() - 1]];
  }
  return d;
}

const Data& data() {
  static const Data d = make_data();
  return d;
}

// The records in key order (record order among equal keys).
std::vector<int> sorted_records() {
  std::vector<int> order(kRecords);
  for (int i = 0; i < kRecords; ++i) order[i] = i + 1;
  const auto& keys = data().keys;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    int c = keys[a - 1].compare(keys[b - 1]);
    return c ? c < 0 : a < b;
  });
  return order;
}

std::vector<int> record_order() {
  std::vector<int> order(kRecords);
  for (int i = 0; i < kRecords; ++i) order[i] = i + 1;
  return order;
}

std::string temp_path(const char* ext) {
  static int n = 0;
  return "/dev/shm/qel-bench-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ext;
}

// The timed part of each iteration: its wall time is the iteration's time,
// its processor time goes to the counter cpu_ms (per iteration), which is
// steadier on a busy machine.
class RunTimer {
 public:
  explicit RunTimer(benchmark::State& st) : st_(st) {}
  ~RunTimer() { st_.counters["cpu_ms"] = benchmark::Counter(cpuMs_, benchmark::Counter::kAvgIterations); }
  void start() {
    wall_ = std::chrono::steady_clock::now();
    cpu_ = cpu_now();
  }
  void stop() {
    st_.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count());
    cpuMs_ += (cpu_now() - cpu_) * 1e3;
  }

 private:
  static double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  benchmark::State& st_;
  std::chrono::steady_clock::time_point wall_;
  double cpu_ = 0, cpuMs_ = 0;
};

// --- NTX ---------------------------------------------------------------------

// An empty index file (header page and one empty root page) opened in slot 0
// with the largest page cache.
class Ntx {
 public:
  Ntx() {
    NtxSettings s;
    s.buffers = 32;
    ntx_setup(s);
    int maxItems = 1022 / (kKey + 10) - 1;
    maxItems -= maxItems % 2;
    std::vector<unsigned char> f(2 * kNtxPage, 0);
    auto u16 = [&](int at, int v) { f[at] = v & 0xFF, f[at + 1] = (v >> 8) & 0xFF; };
    u16(0, 6);
    u16(4, kNtxPage);
    u16(12, kKey + 8);
    u16(14, kKey);
    u16(18, maxItems);
    u16(20, maxItems / 2);
    for (int i = 0; i <= maxItems; ++i) u16(kNtxPage + 2 + 2 * i, 2 + 2 * (maxItems + 1) + i * (kKey + 8));
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<char*>(f.data()), 2 * kNtxPage);
    ok_ = ix_open(path_, false, 0) == 0;
  }
  ~Ntx() {
    ix_close(0);
    ntx_teardown();
    unlink(path_.c_str());
  }
  bool ok() const { return ok_; }

  bool insert(const std::vector<int>& records) {
    NtxCursor& c = ntx_update_cursor();
    c.slot = 0;
    for (int rec : records) {
      std::memcpy(c.searchKey, data().keys[rec - 1].data(), kKey);
      c.searchRec = rec;
      if (ix_insert(c) != 1) return false;
    }
    return ix_flush(0) == 0;
  }

  // The index builder's way: every key at once, sorted and written bottom-up.
  bool build() {
    std::vector<std::uint8_t> flat(kRecords * kKey);
    std::vector<std::int32_t> recs(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      std::memcpy(flat.data() + i * kKey, data().keys[i].data(), kKey);
      recs[i] = i + 1;
    }
    return ix_build(0, flat.data(), recs.data(), kRecords) == 1 && ix_flush(0) == 0;
  }

  // Each probe's key: found, and the record of its first entry.
  void seek(long* found, long long* recSum) {
    NtxCursor c;
    c.slot = 0;
    c.searchRec = -1;
    for (int rec : data().probes) {
      std::memcpy(c.searchKey, data().keys[rec - 1].data(), kKey);
      if (ix_search(c, false) == 1) ++*found, *recSum += c.curRec;
    }
  }

 private:
  std::string path_ = temp_path(".ntx");
  bool ok_ = false;
};

// --- SQLite ------------------------------------------------------------------

class Sqlite {
 public:
  Sqlite() {
    ok_ = sqlite3_open(path_.c_str(), &db_) == SQLITE_OK &&
          exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-" + std::to_string(kCacheKiB));
  }
  ~Sqlite() {
    sqlite3_close(db_);
    unlink(path_.c_str());
  }
  bool ok() const { return ok_; }

  bool exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::fprintf(stderr, "sqlite: %s\n", err);
    sqlite3_free(err);
    return false;
  }

  // The index alone: a table without row ids whose key is the entry.
  bool create_index_table() { return exec("CREATE TABLE ix(k TEXT, rec INTEGER, PRIMARY KEY(k, rec)) WITHOUT ROWID"); }

  bool insert(const char* sql, const std::vector<int>& records) {
    sqlite3_stmt* st = nullptr;
    bool ok = exec("BEGIN") && sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < records.size(); ++i) {
      int rec = records[i];
      sqlite3_bind_text(st, 1, data().keys[rec - 1].data(), kKey, SQLITE_STATIC);
      sqlite3_bind_int(st, 2, rec);
      ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    sqlite3_finalize(st);
    return ok && exec("COMMIT");
  }

  // One statement per probe, as the NTX side makes one call per probe; all
  // in one read transaction, so that no statement takes the file's lock.
  bool seek(const char* sql, long* found, long long* recSum) {
    sqlite3_stmt* st = nullptr;
    if (!exec("BEGIN") || sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    for (int rec : data().probes) {
      sqlite3_bind_text(st, 1, data().keys[rec - 1].data(), kKey, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) ++*found, *recSum += sqlite3_column_int(st, 0);
      sqlite3_reset(st);
    }
    return sqlite3_finalize(st) == SQLITE_OK && exec("COMMIT");
  }

  // Every probe in one statement, the probes read from a table.
  bool seek_in_one(const char* sql, long* found, long long* recSum) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (ok) *found += sqlite3_column_int64(st, 0), *recSum += sqlite3_column_int64(st, 1);
    return sqlite3_finalize(st) == SQLITE_OK && ok;
  }

  // The probes' keys in probe order (the record number bound as ?2 is not used).
  bool make_probes() {
    return exec("CREATE TEMP TABLE probe(k TEXT)") && insert("INSERT INTO probe VALUES(?1)", data().probes);
  }

 private:
  std::string path_ = temp_path(".db");
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

constexpr const char* kIndexInsert = "INSERT INTO ix VALUES(?1, ?2)";
constexpr const char* kIndexSeek = "SELECT rec FROM ix WHERE k = ?1 ORDER BY rec LIMIT 1";
// The lowest record of each probe's key: the join's rows of one probe are
// grouped in the probes' order, so nothing is sorted.
constexpr const char* kIndexSeekAll =
    "SELECT count(*), sum(m) FROM (SELECT min(ix.rec) AS m FROM probe JOIN ix ON ix.k = probe.k "
    "GROUP BY probe.rowid)";
// The built index: a table of the records, then CREATE INDEX over their keys.
constexpr const char* kTable = "CREATE TABLE t(rec INTEGER PRIMARY KEY, k TEXT)";
constexpr const char* kTableInsert = "INSERT INTO t(k, rec) VALUES(?1, ?2)";
constexpr const char* kTableSeek = "SELECT rec FROM t WHERE k = ?1 ORDER BY rec LIMIT 1";
constexpr const char* kTableSeekAll =
    "SELECT count(*), sum(m) FROM (SELECT min(t.rec) AS m FROM probe JOIN t ON t.k = probe.k "
    "GROUP BY probe.rowid)";

// --- The pairs -----------------------------------------------------------------

void fail(benchmark::State& st, const char* what) { st.SkipWithError(what); }

// One pass over the probes, which must find each probe's first entry: after
// a build or a run of insertions (untimed), and as each timed seek pass.
template <class Seek>
bool seek_pass(benchmark::State& st, Seek seek) {
  long found = 0;
  long long recSum = 0;
  if (!seek(&found, &recSum)) return fail(st, "a seek failed"), false;
  if (found != kSeeks || recSum != data().firstRecSum) return fail(st, "a seek found the wrong entry"), false;
  return true;
}

// Times passes over the probes after a first pass that fills the caches.
template <class Seek>
void time_seeks(benchmark::State& st, Seek seek) {
  if (!seek_pass(st, seek)) return;
  RunTimer timer(st);
  for (auto _ : st) {
    timer.start();
    if (!seek_pass(st, seek)) break;
    timer.stop();
  }
  st.SetItemsProcessed(static_cast<long>(kSeeks) * st.iterations());
}

void BM_BuildNtx(benchmark::State& st) {
  data();
  RunTimer timer(st);
  for (auto _ : st) {
    Ntx ix;
    timer.start();
    if (!ix.ok() || !ix.build()) return fail(st, "the build failed");
    timer.stop();
    if (!seek_pass(st, [&](long* found, long long* sum) { return ix.seek(found, sum), true; })) return;
  }
}

void BM_BuildSqlite(benchmark::State& st) {
  data();
  RunTimer timer(st);
  for (auto _ : st) {
    Sqlite db;
    if (!db.ok() || !db.exec(kTable) || !db.insert(kTableInsert, record_order())) return fail(st, "no table");
    timer.start();
    if (!db.exec("CREATE INDEX tk ON t(k)")) return fail(st, "the build failed");
    timer.stop();
    if (!seek_pass(st, [&](long* found, long long* sum) { return db.seek(kTableSeek, found, sum); })) return;
  }
}

void BM_InsertNtx(benchmark::State& st, bool sorted) {
  const std::vector<int> order = sorted ? sorted_records() : record_order();
  RunTimer timer(st);
  for (auto _ : st) {
    Ntx ix;
    timer.start();
    if (!ix.ok() || !ix.insert(order)) return fail(st, "an insertion failed");
    timer.stop();
    if (!seek_pass(st, [&](long* found, long long* sum) { return ix.seek(found, sum), true; })) return;
  }
}

void BM_InsertSqlite(benchmark::State& st, bool sorted) {
  const std::vector<int> order = sorted ? sorted_records() : record_order();
  RunTimer timer(st);
  for (auto _ : st) {
    Sqlite db;
    if (!db.ok() || !db.create_index_table()) return fail(st, "no table");
    timer.start();
    if (!db.insert(kIndexInsert, order)) return fail(st, "an insertion failed");
    timer.stop();
    if (!seek_pass(st, [&](long* found, long long* sum) { return db.seek(kIndexSeek, found, sum); })) return;
  }
}

void BM_SeekNtx(benchmark::State& st, bool built) {
  Ntx ix;
  if (!ix.ok() || !(built ? ix.build() : ix.insert(record_order()))) return fail(st, "no index");
  time_seeks(st, [&](long* found, long long* sum) { return ix.seek(found, sum), true; });
}

void BM_SeekSqlite(benchmark::State& st, bool built, bool inOne) {
  Sqlite db;
  bool ready = db.ok() && (built ? db.exec(kTable) && db.insert(kTableInsert, record_order()) &&
                                       db.exec("CREATE INDEX tk ON t(k)")
                                 : db.create_index_table() && db.insert(kIndexInsert, record_order()));
  if (!ready || (inOne && !db.make_probes())) return fail(st, "no index");
  time_seeks(st, [&](long* found, long long* sum) {
    return inOne ? db.seek_in_one(built ? kTableSeekAll : kIndexSeekAll, found, sum)
                 : db.seek(built ? kTableSeek : kIndexSeek, found, sum);
  });
}

void register_all() {
  auto pair = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond); };
  pair(benchmark::RegisterBenchmark("build/ntx", BM_BuildNtx)->Iterations(1));
  pair(benchmark::RegisterBenchmark("build/sqlite", BM_BuildSqlite)->Iterations(1));
  for (bool sorted : {true, false}) {
    const std::string name = sorted ? "insert_sorted" : "insert_record_order";
    pair(benchmark::RegisterBenchmark((name + "/ntx").c_str(), BM_InsertNtx, sorted)->Iterations(1));
    pair(benchmark::RegisterBenchmark((name + "/sqlite").c_str(), BM_InsertSqlite, sorted)->Iterations(1));
  }
  for (bool built : {false, true}) {
    const std::string name = built ? "seek_built" : "seek_grown";
    pair(benchmark::RegisterBenchmark((name + "/ntx").c_str(), BM_SeekNtx, built)->Iterations(3));
    pair(benchmark::RegisterBenchmark((name + "/sqlite").c_str(), BM_SeekSqlite, built, false)->Iterations(3));
    pair(benchmark::RegisterBenchmark((name + "/sqlite_one_statement").c_str(), BM_SeekSqlite, built, true)
             ->Iterations(3));
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
