// Building an index over 1,000,000 records and 100,000 random seeks in it,
// through the index module with the largest page cache. The build targets
// 1 s, a seek 5 us.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ntx_index.h"

namespace {

constexpr int kKey = 10, kRecords = 1000000, kSeeks = 100000;

// An empty index file: header page and one empty root page.
void make_index(const std::string& path) {
  int maxItems = 1022 / (kKey + 10) - 1;
  maxItems -= maxItems % 2;
  std::vector<unsigned char> f(2048, 0);
  auto u16 = [&](int at, int v) { f[at] = v & 0xFF, f[at + 1] = (v >> 8) & 0xFF; };
  u16(0, 6);
  u16(4, 1024);
  u16(12, kKey + 8);
  u16(14, kKey);
  u16(18, maxItems);
  u16(20, maxItems / 2);
  for (int i = 0; i <= maxItems; ++i) u16(1024 + 2 + 2 * i, 2 + 2 * (maxItems + 1) + i * (kKey + 8));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(f.data()), 2048);
}

std::vector<std::string> record_keys() {
  std::mt19937 rng(7);
  std::vector<std::string> keys(kRecords);
  char buf[16];
  for (auto& k : keys) {
    std::snprintf(buf, sizeof buf, "%010u", static_cast<unsigned>(rng()));
    k = buf;
  }
  return keys;
}

struct Index {
  std::string path = "/dev/shm/qel-bench-" + std::to_string(getpid()) + ".ntx";
  Index() {
    NtxSettings s;
    s.buffers = 32;
    ntx_setup(s);
    make_index(path);
    ix_open(path, false, 0);
  }
  ~Index() {
    ix_close(0);
    ntx_teardown();
    unlink(path.c_str());
  }
  void insert(const std::string& k, int rec) {
    NtxCursor& c = ntx_update_cursor();
    c.slot = 0;
    std::memcpy(c.searchKey, k.data(), kKey);
    c.searchRec = rec;
    ix_insert(c);
  }
};

// The index builder's way: the records' keys in record order, sorted and
// written bottom-up by the index module.
void build(const std::vector<std::string>& keys) {
  std::vector<std::uint8_t> flat(keys.size() * kKey);
  std::vector<std::int32_t> recs(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::memcpy(flat.data() + i * kKey, keys[i].data(), kKey);
    recs[i] = static_cast<std::int32_t>(i + 1);
  }
  ix_build(0, flat.data(), recs.data(), keys.size());
}

void BM_Build(benchmark::State& st) {
  auto keys = record_keys();
  for (auto _ : st) {
    Index ix;
    build(keys);
    ix_flush(0);
  }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(1);

// The records' keys sorted first, then one insertion each.
void BM_InsertSorted(benchmark::State& st) {
  auto keys = record_keys();
  for (auto _ : st) {
    Index ix;
    std::vector<std::pair<std::string, int>> order(keys.size());
    for (int i = 0; i < kRecords; ++i) order[i] = {keys[i], i + 1};
    std::sort(order.begin(), order.end());
    for (const auto& [k, rec] : order) ix.insert(k, rec);
    ix_flush(0);
  }
}
BENCHMARK(BM_InsertSorted)->Unit(benchmark::kMillisecond)->Iterations(1);

// The records' keys in record order, one insertion each (as appends do).
void BM_InsertRecordOrder(benchmark::State& st) {
  auto keys = record_keys();
  for (auto _ : st) {
    Index ix;
    for (int i = 0; i < kRecords; ++i) ix.insert(keys[i], i + 1);
    ix_flush(0);
  }
}
BENCHMARK(BM_InsertRecordOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

// Seeks in an index grown by insertions (pages about two thirds full) and in
// a built one (full pages).
void seeks(benchmark::State& st, bool built) {
  auto keys = record_keys();
  Index ix;
  if (built) {
    build(keys);
  } else {
    for (int i = 0; i < kRecords; ++i) ix.insert(keys[i], i + 1);
  }
  ix_flush(0);
  std::mt19937 rng(11);
  NtxCursor c;
  c.slot = 0;
  c.searchRec = -1;
  long found = 0;
  for (auto _ : st) {
    for (int i = 0; i < kSeeks; ++i) {
      std::memcpy(c.searchKey, keys[rng() % kRecords].data(), kKey);
      found += ix_search(c, false);
    }
  }
  if (found != static_cast<long>(kSeeks) * st.iterations()) st.SkipWithError("a key was not found");
  st.SetItemsProcessed(static_cast<long>(kSeeks) * st.iterations());
}

void BM_RandomSeeks(benchmark::State& st) { seeks(st, false); }
BENCHMARK(BM_RandomSeeks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RandomSeeksBuilt(benchmark::State& st) { seeks(st, true); }
BENCHMARK(BM_RandomSeeksBuilt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
