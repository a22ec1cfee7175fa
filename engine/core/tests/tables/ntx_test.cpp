// Indexes kept by the table module: many keys through appends and field
// changes, checked by the independent tool; walks and seeks in key order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "dbf_table.h"
#include "ntx_index.h"
#include "table_fixture.h"

namespace {

using Entry = std::pair<std::string, int>;

std::string key_of(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%07u", v % 400000);   // duplicates on purpose
  return buf;
}

struct IndexedTable : ::testing::Test {
  TableDir d;
  std::string dbf = d.path("KEYS.DBF"), ntx = d.path("KEYIX.NTX");
  int bd = -1;
  std::map<int, std::string> rows;   // record number -> key

  void SetUp() override {
    write_dbf(dbf, {{"KEY", 'C', 10, 0, "KEYIX"}, {"NAME", 'C', 6, 0, ""}});
    ASSERT_EQ(ntx_tool({"make", ntx, "10", "KEY"}), 0);
    setup_tables();
    bd = dbf_open(dbf, 1, 0);
    ASSERT_GE(bd, 0);
  }
  void TearDown() override {
    dbf_release_task(0);
    ntx_teardown();
    dbf_teardown();
  }

  void put(int recno, const std::string& key) {
    int rd = dbf_get(bd, recno, 2, 0);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(dbf_put_field(rd, 0, key), 0);
    ASSERT_EQ(dbf_release_record(rd), 0);
    rows[recno] = key;
  }

  std::set<Entry> expected() const {
    std::set<Entry> s;
    for (const auto& [rec, key] : rows) {
      std::string k = key;
      k.resize(10, ' ');
      s.insert({k, rec});
    }
    return s;
  }

  void verify_file() {
    ix_flush_all();
    std::string out;
    ASSERT_EQ(ntx_tool({"dump", ntx}, &out), 0) << out;
    std::set<Entry> got;
    std::size_t pos = 0;
    while (pos < out.size()) {
      std::size_t nl = out.find('\n', pos), bar = out.rfind('|', nl);
      got.insert({out.substr(pos, bar - pos), std::stoi(out.substr(bar + 1, nl - bar - 1))});
      pos = nl + 1;
    }
    EXPECT_EQ(got, expected());
  }

  // Every entry from the first, through the search cursor.
  std::vector<Entry> walk() {
    NtxCursor c;
    c.slot = dbf_base_of(bd)->fields[0].index;
    std::memset(c.searchKey, 0, 10);
    c.searchRec = -1;
    std::vector<Entry> out;
    int r = ix_search(c, false);
    EXPECT_GE(r, 0);
    if (c.state == kCurAhead) r = ix_next(c);
    while (r == 1) {
      out.push_back({std::string(reinterpret_cast<char*>(c.curKey), 10), c.curRec});
      r = ix_next(c);
    }
    EXPECT_EQ(r, 0);
    return out;
  }
};

TEST_F(IndexedTable, HundredThousandKeysInOrderAndFill) {
  // Exclusive: no lock periods, so the page cache lives across appends.
  dbf_release_task(0);
  bd = dbf_open(dbf, 0, 0);
  ASSERT_GE(bd, 0);
  std::uint32_t x = 12345;
  for (int i = 1; i <= 100000; ++i) {
    int rd = dbf_append(bd, 0);
    ASSERT_GE(rd, 0) << i;
    x = x * 1103515245u + 12345u;
    std::string key = key_of(x >> 8);
    ASSERT_EQ(dbf_put_field(rd, 0, key), 0);
    ASSERT_EQ(dbf_release_record(rd), 0);
    rows[i] = key;
  }
  verify_file();
  std::set<Entry> want = expected();
  std::vector<Entry> walked = walk();
  EXPECT_EQ(walked, std::vector<Entry>(want.begin(), want.end()));

  // Seeks: a key alone finds its first record; key and record find exactly.
  NtxCursor c;
  c.slot = dbf_base_of(bd)->fields[0].index;
  for (int i = 0; i < 2000; ++i) {
    const Entry& e = walked[static_cast<std::size_t>(i) * 37 % walked.size()];
    std::memcpy(c.searchKey, e.first.data(), 10);
    c.searchRec = -1;
    ASSERT_EQ(ix_search(c, false), 1);
    auto first = want.lower_bound({e.first, -1});
    EXPECT_EQ(c.curRec, first->second);
    c.searchRec = e.second;
    ASSERT_EQ(ix_search(c, false), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c.curKey), 10), e.first);
    ASSERT_EQ(ix_prev(c), e == *want.begin() ? 0 : 1);
  }
}

TEST_F(IndexedTable, ChangesDeleteAndReuseFreePages) {
  for (int i = 1; i <= 6000; ++i) {
    int rd = dbf_append(bd, 0);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(dbf_put_field(rd, 0, key_of(static_cast<std::uint32_t>(i) * 7919u)), 0);
    rows[i] = key_of(static_cast<std::uint32_t>(i) * 7919u);
    ASSERT_EQ(dbf_release_record(rd), 0);
  }
  verify_file();
  // Emptying most keys to one value shrinks every part of the tree: merges,
  // borrows and a lower root, with pages going to the free list.
  for (int i = 1; i <= 6000; ++i)
    if (i % 10) put(i, "");
  verify_file();
  std::string out;
  ASSERT_EQ(ntx_tool({"verify", ntx}, &out), 0) << out;
  for (int i = 1; i <= 6000; ++i)
    if (i % 10) put(i, key_of(static_cast<std::uint32_t>(i)));
  verify_file();
  std::set<Entry> want = expected();
  EXPECT_EQ(walk(), std::vector<Entry>(want.begin(), want.end()));
}

TEST_F(IndexedTable, EmptyIndexAndSearchPastTheEnd) {
  NtxCursor c;
  c.slot = dbf_base_of(bd)->fields[0].index;
  std::memset(c.searchKey, 'A', 10);
  c.searchRec = -1;
  EXPECT_EQ(ix_search(c, false), 0);
  EXPECT_EQ(c.state, kCurEmpty);
  EXPECT_EQ(ix_next(c), 0);
  EXPECT_EQ(ix_prev(c), 0);
  for (int i = 1; i <= 3; ++i) {
    int rd = dbf_append(bd, 0);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(dbf_put_field(rd, 0, "B" + std::to_string(i)), 0);
    ASSERT_EQ(dbf_release_record(rd), 0);
  }
  dbf_release_task(0);
  bd = dbf_open(dbf, 1, 0);
  std::memset(c.searchKey, 'Z', 10);
  EXPECT_EQ(ix_search(c, false), 0);
  EXPECT_EQ(c.state, kCurPastEnd);
  EXPECT_EQ(c.curRec, 0);
  EXPECT_EQ(ix_prev(c), 1);
  EXPECT_EQ(c.curRec, 3);
}

}  // namespace

namespace {

void patch_u32(const std::string& path, long at, std::uint32_t v) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  std::fseek(f, at, SEEK_SET);
  std::fwrite(&v, 4, 1, f);
  std::fclose(f);
}

std::uint32_t read_u32(const std::string& path, long at) {
  std::string b = file_bytes(path);
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(IndexedTable, DamagedPagesAreRefused) {
  for (int i = 1; i <= 300; ++i) {
    int rd = dbf_append(bd, 0);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(dbf_put_field(rd, 0, key_of(static_cast<std::uint32_t>(i))), 0);
    ASSERT_EQ(dbf_release_record(rd), 0);
  }
  dbf_release_task(0);
  std::string good = file_bytes(ntx);
  std::uint32_t root = read_u32(ntx, 4);
  std::uint16_t firstItem = static_cast<std::uint16_t>(read_u32(ntx, root + 2) & 0xFFFF);
  struct Case {
    const char* what;
    long at;
    std::uint32_t value;
    int result;
  } cases[] = {
      {"child pointing at its own page (cycle)", static_cast<long>(root + firstItem), root, kNtxTooDeep},
      {"child off a page boundary", static_cast<long>(root + firstItem), 1000, kNtxBadPage},
      {"child beyond the end", static_cast<long>(root + firstItem), 4096 * 1024, kNtxBadPage},
      {"key count above max items", static_cast<long>(root), (read_u32(ntx, root) & 0xFFFF0000u) | 0xFF, kNtxBadCount},
  };
  for (const Case& c : cases) {
    std::ofstream(ntx, std::ios::binary | std::ios::trunc) << good;
    patch_u32(ntx, c.at, c.value);
    std::string out;
    EXPECT_EQ(ntx_tool({"verify", ntx}, &out), 1) << c.what << ": " << out;
    bd = dbf_open(dbf, 1, 0);
    ASSERT_GE(bd, 0);
    NtxCursor cur;
    cur.slot = dbf_base_of(bd)->fields[0].index;
    std::memset(cur.searchKey, ' ', 10);
    cur.searchRec = -1;
    EXPECT_EQ(ix_search(cur, false), c.result) << c.what;
    int rd = dbf_append(bd, 0);
    EXPECT_EQ(rd, kDbIndex) << c.what;
    dbf_release_task(0);
  }
}

}  // namespace
