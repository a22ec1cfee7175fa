// Damaged tables and indexes: random byte changes and cuts of good files are
// opened, read, walked and written to; each may fail but must never crash.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

#include "dbf_table.h"
#include "ntx_index.h"
#include "table_fixture.h"

namespace {

// Runs the table and index code over damaged copies of one good pair of files for 25 seconds. The
// test grows the pair, keeps its bytes in memory, and in each round writes both files afresh, one
// of them damaged, before exercise opens them. Return values in exercise only steer it, since an
// error is an accepted outcome. The bytes to damage must not be empty, as positions are taken
// modulo their size.
std::string damage(const std::string& good, std::mt19937& rng) {
  std::string b = good;
  std::uniform_int_distribution<int> kind(0, 9);
  if (kind(rng) == 0) return b.substr(0, rng() % b.size());
  int n = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < n; ++i) b[rng() % b.size()] = static_cast<char>(rng());
  return b;
}

void exercise(const std::string& dbf) {
  int bd = dbf_open(dbf, 1, 0);
  if (bd < 0) return;
  DbfBase& b = *dbf_base_of(bd);
  for (std::uint32_t i = 1; i <= b.recCount && i <= 400; ++i) {
    int rd = dbf_get(bd, i, 2, 0);
    if (rd < 0) continue;
    for (int f = -1; f < b.fieldCount; ++f) dbf_field_text(*dbf_record_of(rd), b, f);
    if (b.fieldCount) dbf_put_field(rd, 0, "Z" + std::to_string(i));
    dbf_release_record(rd);
  }
  for (int i = 0; i < 20; ++i) {
    int rd = dbf_append(bd, 0);
    if (rd >= 0) dbf_release_record(rd);
  }
  for (const DbfField& f : b.fields) {
    if (f.index < 0) continue;
    NtxCursor c;
    c.slot = f.index;
    std::memset(c.searchKey, 0, sizeof c.searchKey);
    // A zero key with record -1 sorts before real entries, so the walk starts at the front.
    c.searchRec = -1;
    int r = ix_search(c, false);
    // Damaged links can form a cycle, so the steps are capped.
    for (int steps = 0; r >= 0 && steps < 20000; ++steps) r = ix_next(c);
    // Set by hand so that the backward walk starts from the end, wherever the forward one stopped.
    c.state = kCurPastEnd;
    for (int steps = 0; steps < 2000 && ix_prev(c) == 1; ++steps) {
    }
  }
  dbf_release_task(0);
}

TEST(TablesFuzz, DamagedFilesNeverCrash) {
  TableDir d;
  std::string dbf = d.path("F.DBF"), ntx = d.path("FIX.NTX");
  write_dbf(dbf, {{"KEY", 'C', 8, 0, "FIX"}, {"N", 'N', 4, 0, ""}});
  ASSERT_EQ(ntx_tool({"make", ntx, "8", "KEY"}), 0);
  setup_tables();
  int bd = dbf_open(dbf, 1, 0);
  ASSERT_GE(bd, 0);
  for (int i = 0; i < 800; ++i) {
    int rd = dbf_append(bd, 0);
    ASSERT_GE(rd, 0);
    // 7919 shares no factor with 1000, so the 800 keys are distinct and arrive out of order: 0,
    // 919, 838.
    dbf_put_field(rd, 0, std::to_string(i * 7919 % 1000));
    dbf_release_record(rd);
  }
  dbf_release_task(0);
  const std::string goodDbf = file_bytes(dbf), goodNtx = file_bytes(ntx);
  std::mt19937 rng(20261213);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end) {
    bool ntxSide = rng() % 2;
    // The undamaged file is rewritten too, because exercise changes both. Each temporary stream
    // closes at its semicolon, before the files are opened.
    std::ofstream(dbf, std::ios::binary | std::ios::trunc) << (ntxSide ? goodDbf : damage(goodDbf, rng));
    std::ofstream(ntx, std::ios::binary | std::ios::trunc) << (ntxSide ? damage(goodNtx, rng) : goodNtx);
    exercise(dbf);
    ++rounds;
  }
  EXPECT_GT(rounds, 10);
  ntx_teardown();
  dbf_teardown();
}

}  // namespace
