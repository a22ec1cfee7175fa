// Indexes kept by the table module: many keys through appends and field
// changes, checked by the independent tool; walks and seeks in key order.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <thread>
#include <set>
#include <utility>
#include <vector>

#include "dbf_table.h"
#include "ntx_index.h"
#include "ntx_page.h"
#include "sync_fault.h"
#include "table_fixture.h"
#include "testing/tool_run.h"
#include "testing/waits.h"

namespace {

using Entry = std::pair<std::string, int>;

// The KEY field of every record of a KEYS table (KEY C10, NAME C6), read
// from the file.
std::set<Entry> table_keys(const std::string& dbf) {
  constexpr std::size_t kHeader = 97, kRecord = 17;
  const std::string table = file_bytes(dbf);
  std::set<Entry> keys;
  for (std::size_t rec = 1; kHeader + rec * kRecord <= table.size(); ++rec)
    keys.insert({table.substr(kHeader + (rec - 1) * kRecord + 1, 10), static_cast<int>(rec)});
  return keys;
}

std::uint32_t read_u32(const std::string& path, long at) {
  std::string b = file_bytes(path);
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Every entry of the index, read by the independent tool.
std::set<Entry> index_entries(const std::string& ntx) {
  std::string out;
  EXPECT_EQ(ntx_tool({"dump", ntx}, &out), 0) << out;
  std::set<Entry> entries;
  for (std::size_t pos = 0, nl; (nl = out.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    std::size_t bar = out.rfind('|', nl);
    entries.insert({out.substr(pos, bar - pos), std::stoi(out.substr(bar + 1, nl - bar - 1))});
  }
  return entries;
}

void poke(const std::string& path, long offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
  // The table and its index closed and opened again, as a new process would.
  void reopen() {
    TearDown();
    setup_tables();
    bd = dbf_open(dbf, 1, 0);
    ASSERT_GE(bd, 0);
  }

  // Records 1 to 'count', keyed by their numbers.
  void append_keys(int count) {
    for (int i = 1; i <= count; ++i) {
      int rd = dbf_append(bd, 0);
      ASSERT_GE(rd, 0);
      ASSERT_EQ(dbf_put_field(rd, 0, key_of(static_cast<std::uint32_t>(i))), 0);
      ASSERT_EQ(dbf_release_record(rd), 0);
    }
  }

  // A released index of 300 keys: its bytes, its end, its root page and
  // where the root's first child link lies in that page.
  struct GrownIndex {
    std::string bytes;
    std::uint32_t end, root;
    std::uint16_t firstItem;
  };
  GrownIndex grow_index() {
    append_keys(300);
    dbf_release_task(0);
    GrownIndex g{file_bytes(ntx), 0, read_u32(ntx, 4), 0};
    g.end = static_cast<std::uint32_t>(g.bytes.size());
    g.firstItem = static_cast<std::uint16_t>(read_u32(ntx, g.root + 2) & 0xFFFF);
    return g;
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

TEST_F(IndexedTable, DamagedPagesAreRefused) {
  const auto [good, end, root, firstItem] = grow_index();
  struct Case {
    const char* what;
    long at;
    std::uint32_t value;
    int result;
  } cases[] = {
      {"child pointing at its own page (cycle)", static_cast<long>(root + firstItem), root, kNtxTooDeep},
      {"child off a page boundary", static_cast<long>(root + firstItem), 1000, kNtxBadPage},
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

// A process killed after changing an indexed field and before releasing
// the record leaves the table and the index agreeing on the field.
TEST_F(IndexedTable, KillBetweenChangeAndReleaseLeavesTableAndIndexAgreeing) {
  for (int i = 1; i <= 3; ++i) {
    int rd = dbf_append(bd, 0);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(dbf_put_field(rd, 0, "OLD" + std::to_string(i)), 0);
    ASSERT_EQ(dbf_release_record(rd), 0);
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  qeltest::Child writer(fork());
  ASSERT_GE(writer.pid(), 0);
  if (writer.pid() == 0) {
    int rd = dbf_get(bd, 2, 2, 0);
    char byte = rd >= 0 && dbf_put_field(rd, 0, "NEW2") == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  const char byte = qeltest::Bounded(
      [fd = ready[0]] {
        char got = 0;
        return read(fd, &got, 1) == 1 ? got : '\0';
      },
      "the writer's change", [&] { writer.Kill(); });
  EXPECT_EQ(byte, 'y');
  writer.Kill();
  close(ready[0]);
  const std::set<Entry> fromTable = table_keys(dbf);
  EXPECT_EQ(index_entries(ntx), fromTable);
  EXPECT_EQ(fromTable.count({"NEW2      ", 2}), 1u);
}

// Indexed appends killed at any point: after the next opening the index
// names exactly the keys the table holds, and the verifier finds no error.
TEST_F(IndexedTable, KilledAppendsLeaveTableAndIndexAgreeing) {
  std::mt19937 rng(51);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (std::uint32_t i = 1;; ++i) {
        int rd = dbf_append(bd, 0);
        if (rd < 0 || dbf_put_field(rd, 0, key_of(i)) != 0 || dbf_release_record(rd) != 0) _exit(1);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself";
    ASSERT_NO_FATAL_FAILURE(reopen());
    qeltest::ToolRun verify = qeltest::RunTool("ntxverify", {"KEYS", "KEY"}, d.dir);
    EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
  }
  EXPECT_EQ(index_entries(ntx), table_keys(dbf));
}

// A writer that ends between changing an index and its table leaves the
// index marked; the next opening builds it again from the table. Each case
// is the state such an end leaves, made by hand.
TEST_F(IndexedTable, AnIndexLeftMarkedIsBuiltAgainFromTheTable) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& dbf);
  };
  const Case cases[] = {
      {"a changed key reached the index, not the table",
       [](const std::string& dbf) { poke(dbf, 97 + 17 + 1, "STALE"); }},
      {"an appended record reached the table, not the index",
       [](const std::string& dbf) {
         poke(dbf, 97 + 3 * 17, std::string(" ADDED     NAME  ", 17));
         poke(dbf, 4, std::string("\4\0\0\0", 4));
       }},
      {"an appended record reached the table, not its count in the header nor the index",
       [](const std::string& dbf) { poke(dbf, 97 + 3 * 17, std::string(" ADDED     NAME  ", 17)); }},
      {"nothing but the mark", [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    write_dbf(dbf, {{"KEY", 'C', 10, 0, "KEYIX"}, {"NAME", 'C', 6, 0, ""}});
    std::remove(ntx.c_str());
    ASSERT_EQ(ntx_tool({"make", ntx, "10", "KEY"}), 0);
    SetUp();
    append_keys(3);
    dbf_release_task(0);
    ntx_teardown();
    dbf_teardown();
    c.damage(dbf);
    poke(ntx, kHdrChanging, "\1");
    setup_tables();
    bd = dbf_open(dbf, 1, 0);
    ASSERT_GE(bd, 0);
    EXPECT_EQ(index_entries(ntx), table_keys(dbf));
    EXPECT_EQ(file_bytes(ntx)[kHdrChanging], 0);
    // The verifier counts the records by the header.
    qeltest::ToolRun verify = qeltest::RunTool("ntxverify", {"KEYS", "KEY"}, d.dir);
    EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
  }
}

// An index whose tree or free list names a page past the end of the file
// (left so by a write that never reached the disk) is refused at the
// opening of its table, not searched as if it were empty.
TEST_F(IndexedTable, LinksPastTheEndAreRefusedAtOpen) {
  const auto [good, end, root, firstItem] = grow_index();
  const struct {
    const char* what;
    long at;
    std::uint32_t value;
  } cases[] = {
      {"root", 4, end},
      {"child", static_cast<long>(root + firstItem), end + 4096},
      {"free list", 8, end},
  };
  for (const auto& c : cases) {
    std::ofstream(ntx, std::ios::binary | std::ios::trunc) << good;
    patch_u32(ntx, c.at, c.value);
    EXPECT_EQ(dbf_open(dbf, 1, 0), kDbIndex) << c.what;
    EXPECT_EQ(dbf_open(dbf, 0, 0), kDbIndex) << c.what;
  }
  std::ofstream(ntx, std::ios::binary | std::ios::trunc) << good;
  bd = dbf_open(dbf, 1, 0);
  EXPECT_GE(bd, 0);
}

// Whether a lock request of this process waits on the file ('->' lines of
// /proc/locks name the blocked requests by device and inode).
bool lock_waiter_on(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  char inode[32];
  std::snprintf(inode, sizeof inode, ":%lu ", static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

// Another process in the middle of a change (it holds the index and has
// linked a page it has not yet written) is let finish before a shared
// opening checks the links: the opening is not refused for what it saw
// half done.
TEST_F(IndexedTable, ASharedOpeningWaitsForAWriterMidChange) {
  const auto [good, end, root, firstItem] = grow_index();
  const int writer = ::open(ntx.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  struct flock hold {};
  hold.l_type = F_WRLCK;
  hold.l_whence = SEEK_SET;
  hold.l_start = 1000000000;
  hold.l_len = 1;
  ASSERT_EQ(fcntl(writer, F_OFD_SETLK, &hold), 0);
  patch_u32(ntx, root + firstItem, end);
  auto opening = std::async(std::launch::async, [&] { return dbf_open(dbf, 1, 0); });
  auto opened = [&] { return opening.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; };
  EXPECT_TRUE(qeltest::WaitUntil([&] { return opened() || lock_waiter_on(ntx); },
                                 "the opening's end or its wait for the writer's lock"));
  const bool early = opened();
  std::ofstream(ntx, std::ios::binary | std::ios::app) << std::string(kNtxPage, '\0');
  ::close(writer);
  if (!qeltest::WaitReady(opening, "the opening once the writer let go"))
    qeltest::EndTestProgram("an opening that never returns");
  if (early) ADD_FAILURE() << "opened while the writer held the index: " << opening.get();
  else EXPECT_GE(opening.get(), 0);
}

// A page that cannot be written (the file-size limit standing in for a full
// disk) is neither dropped nor followed by more writes: the operation and
// every later one on the index fail, and the file keeps a whole tree.
TEST_F(IndexedTable, FailedPageWriteIsKeptAndReportedUntilReopened) {
  void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit r = saved;
  r.rlim_cur = file_bytes(ntx).size();   // no page can be added
  setrlimit(RLIMIT_FSIZE, &r);
  int failedAt = 0;
  for (int i = 1; i <= 200 && !failedAt; ++i) {
    int rd = dbf_append(bd, 0);
    if (rd < 0) {
      EXPECT_EQ(rd, kDbIndex) << "append " << i;
      failedAt = i;
      break;
    }
    ASSERT_EQ(dbf_release_record(rd), 0);
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_GT(failedAt, 0) << "the index never needed a new page";
  EXPECT_EQ(dbf_append(bd, 0), kDbFile) << "later operations are refused too (at the index lock)";
  NtxCursor c;
  c.slot = dbf_base_of(bd)->fields[0].index;
  std::memset(c.searchKey, ' ', 10);
  c.searchRec = -1;
  EXPECT_EQ(ix_search(c, false), kNtxWriteFail);
  dbf_release_task(0);
  std::string out;
  EXPECT_EQ(ntx_tool({"verify", ntx}, &out), 0) << out;
  // The table holds the record whose entry never reached the index: the
  // next opening builds the index again from the table.
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_EQ(index_entries(ntx), table_keys(dbf));
  EXPECT_EQ(table_keys(dbf).size(), static_cast<std::size_t>(failedAt));
}

// A sync that fails may have lost pages a later sync would not report: the
// append is not acknowledged, the index is used no more, and the next
// opening builds it again from the table.
TEST_F(IndexedTable, FailedSyncIsReportedAndTheIndexRebuilt) {
  append_keys(1);
  fail_syncs(true);
  const int rd = dbf_append(bd, 0);
  fail_syncs(false);
  EXPECT_EQ(rd, kDbIndex);
  EXPECT_EQ(dbf_append(bd, 0), kDbFile) << "later operations are refused (at the index lock)";
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_EQ(index_entries(ntx), table_keys(dbf));
  EXPECT_EQ(table_keys(dbf).size(), 2u);
}

// An index built again at its opening is not taken while what was built
// may not be on disk: the opening fails and keeps the mark, and the next
// opening builds it again.
TEST_F(IndexedTable, AnIndexBuiltAgainWhoseSyncFailsIsRefused) {
  append_keys(3);
  TearDown();
  poke(ntx, kHdrChanging, "\1");
  setup_tables();
  // The sync before the building goes through, the one of the pages built fails.
  fail_syncs_after(1);
  const int refused = dbf_open(dbf, 1, 0);
  fail_syncs(false);
  EXPECT_LT(refused, 0);
  EXPECT_EQ(file_bytes(ntx)[kHdrChanging], 1);
  bd = dbf_open(dbf, 1, 0);
  ASSERT_GE(bd, 0);
  EXPECT_EQ(index_entries(ntx), table_keys(dbf));
  EXPECT_EQ(file_bytes(ntx)[kHdrChanging], 0);
}

}  // namespace

namespace {

std::vector<Entry> walk_slot(int slot) {
  NtxCursor c;
  c.slot = slot;
  std::memset(c.searchKey, 0, 10);
  c.searchRec = -1;
  std::vector<Entry> out;
  int r = ix_search(c, false);
  if (c.state == kCurAhead) r = ix_next(c);
  while (r == 1) {
    out.push_back({std::string(reinterpret_cast<char*>(c.curKey), 10), c.curRec});
    r = ix_next(c);
  }
  return out;
}

// An index of 10-byte keys opened alone, with the [NTX] Clipper bits given.
struct ClipperIndex {
  TableDir d;
  std::string path = d.path("CLIP.NTX");
  int clipper;
  explicit ClipperIndex(int bits) : clipper(bits) {
    EXPECT_EQ(ntx_tool({"make", path, "10", "KEY"}), 0);
    NtxSettings s;
    s.clipper = bits;
    ntx_setup(s);
    EXPECT_EQ(ix_open(path, false, 0), 0);
  }
  ~ClipperIndex() {
    ix_close(0);
    ntx_teardown();
  }
  NtxCursor& named(const std::string& key, int rec) {
    NtxCursor& c = ntx_update_cursor();
    c.slot = 0;
    std::memset(c.searchKey, ' ', 10);
    std::memcpy(c.searchKey, key.data(), std::min<std::size_t>(key.size(), 10));
    c.searchRec = rec;
    return c;
  }
  std::vector<Entry> walk() { return walk_slot(0); }
  std::string verify() {
    ix_flush(0);
    std::string out;
    EXPECT_EQ(ntx_tool({"verify", path, std::to_string(clipper)}, &out), 0) << out;
    return out;
  }
};

std::string dup_key(int rec) { return "D" + std::to_string(rec % 23); }

}  // namespace

TEST(ClipperOrder, ANewEqualKeyGoesInFrontOfTheOnesItMeets) {
  ClipperIndex ix(2);
  for (int rec : {5, 3, 9}) ASSERT_EQ(ix_insert(ix.named("SAME", rec)), 1);
  ASSERT_EQ(ix_insert(ix.named("OTHER", 1)), 1);
  std::vector<Entry> want = {{"OTHER     ", 1}, {"SAME      ", 9}, {"SAME      ", 3}, {"SAME      ", 5}};
  EXPECT_EQ(ix.walk(), want);
  ClipperIndex byRecord(0);
  for (int rec : {5, 3, 9}) ASSERT_EQ(ix_insert(byRecord.named("SAME", rec)), 1);
  std::vector<Entry> ordered = {{"SAME      ", 3}, {"SAME      ", 5}, {"SAME      ", 9}};
  EXPECT_EQ(byRecord.walk(), ordered);
}

TEST(ClipperOrder, EveryEntryIsFoundByScanningItsEqualKeys) {
  for (int bits : {2, 3}) {
    ClipperIndex ix(bits);
    const int n = 4000;
    for (int rec = 1; rec <= n; ++rec) ASSERT_EQ(ix_insert(ix.named(dup_key(rec), rec)), 1) << rec;
    ix.verify();
    std::vector<Entry> walked = ix.walk();
    ASSERT_EQ(walked.size(), std::size_t(n));
    for (int rec = 1; rec <= n; rec += 7) {
      NtxCursor& c = ix.named(dup_key(rec), rec);
      ASSERT_EQ(ix_search(c, false), 1) << rec;
      EXPECT_EQ(c.curRec, rec);
    }
    NtxCursor& absent = ix.named(dup_key(5), n + 5);
    EXPECT_EQ(ix_search(absent, false), 0);
    EXPECT_EQ(absent.state, kCurAhead);
    for (int rec = 1; rec <= n; rec += 2) ASSERT_EQ(ix_delete(ix.named(dup_key(rec), rec)), 1) << rec;
    ix.verify();
    EXPECT_EQ(ix.walk().size(), std::size_t(n / 2));
    for (int rec = 1; rec <= 40; ++rec)
      EXPECT_EQ(ix_search(ix.named(dup_key(rec), rec), false), rec % 2 ? 0 : 1) << "bits " << bits << " rec " << rec;
  }
}

namespace {

struct Built {
  std::vector<std::uint8_t> keys;
  std::vector<std::int32_t> recs;
  std::set<Entry> want;
  void add(const std::string& key, int rec) {
    std::string k = key;
    k.resize(10, ' ');
    keys.insert(keys.end(), k.begin(), k.end());
    recs.push_back(rec);
    want.insert({k, rec});
  }
};

}  // namespace

TEST(IndexBuild, AFullTreeFromUnsortedEntriesKeepsEveryRule) {
  struct Case {
    const char* what;
    int count;
  } cases[] = {{"no entries", 0}, {"one page", 50}, {"two pages", 51}, {"many levels", 120000}};
  for (const Case& c : cases) {
    ClipperIndex ix(0);
    Built b;
    std::uint32_t x = 99;
    for (int rec = 1; rec <= c.count; ++rec) {
      x = x * 1103515245u + 12345u;
      b.add(key_of(x >> 8), rec);
    }
    if (c.count > 1) b.add(key_of(7), 1 + c.count / 2), b.add(key_of(7), 1 + c.count / 2);   // a repeat
    ASSERT_EQ(ix_build(0, b.keys.data(), b.recs.data(), b.recs.size()), 1) << c.what;
    std::string out = ix.verify();
    EXPECT_EQ(out, std::to_string(b.want.size()) + " keys\n") << c.what;
    EXPECT_EQ(ix.walk(), std::vector<Entry>(b.want.begin(), b.want.end())) << c.what;
    std::size_t i = 0;
    for (const Entry& e : b.want) {
      if (i++ % 97) continue;
      NtxCursor& cur = ix.named(e.first, e.second);
      ASSERT_EQ(ix_search(cur, false), 1) << c.what;
      EXPECT_EQ(cur.curRec, e.second);
    }
    // The built tree takes ordinary changes.
    for (int rec = 1; rec <= std::min(c.count, 3000); rec += 3) {
      std::string k(reinterpret_cast<const char*>(b.keys.data()) + (rec - 1) * 10, 10);
      ASSERT_EQ(ix_delete(ix.named(k, rec)), 1);
      b.want.erase({k, rec});
    }
    for (int rec = c.count + 5; rec < c.count + 400; ++rec) {
      ASSERT_EQ(ix_insert(ix.named(key_of(static_cast<std::uint32_t>(rec) * 31u), rec)), 1);
      b.want.insert({key_of(static_cast<std::uint32_t>(rec) * 31u) + "  ", rec});
    }
    ix.verify();
    EXPECT_EQ(ix.walk(), std::vector<Entry>(b.want.begin(), b.want.end())) << c.what;
  }
}

TEST(IndexBuild, OnlyAnEmptyIndexIsBuilt) {
  ClipperIndex ix(0);
  ASSERT_EQ(ix_insert(ix.named("ONE", 1)), 1);
  Built b;
  b.add("TWO", 2);
  EXPECT_EQ(ix_build(0, b.keys.data(), b.recs.data(), 1), kNtxBadCount);
  std::vector<Entry> one = {{"ONE       ", 1}};
  EXPECT_EQ(ix.walk(), one);
}

namespace {

// Two handles of one index in turn, each change inside a lock period.
void shared_handles(std::size_t storePages) {
  TableDir d;
  std::string path = d.path("SHARED.NTX");
  ASSERT_EQ(ntx_tool({"make", path, "10", "KEY"}), 0);
  NtxSettings settings;
  settings.buffers = 3;   // pages leave the buffers all the time
  ntx_setup(settings);
  ntx_store_setup(settings.maxOpen, storePages);   // a small store replaces pages all the time
  ASSERT_EQ(ix_open(path, true, 0), 0);
  ASSERT_EQ(ix_open(path, true, 1), 0);
  std::set<Entry> want;
  auto named = [](int slot, const std::string& key, int rec) -> NtxCursor& {
    NtxCursor& c = ntx_update_cursor();
    c.slot = slot;
    std::memcpy(c.searchKey, key.data(), 10);
    c.searchRec = rec;
    return c;
  };
  for (int round = 0; round < 30; ++round) {
    int slot = round % 2;
    ASSERT_EQ(ix_lock(slot), 0);
    for (int i = 0; i < 150; ++i) {
      int rec = round * 150 + i + 1;
      std::string key = key_of(static_cast<std::uint32_t>(rec) * 7919u) + "  ";
      ASSERT_EQ(ix_insert(named(slot, key, rec)), 1);
      want.insert({key, rec});
    }
    // Some of what the other handle wrote goes again.
    for (int rec = round * 150 - 140; rec > 0 && rec < round * 150; rec += 9) {
      std::string key = key_of(static_cast<std::uint32_t>(rec) * 7919u) + "  ";
      if (!want.count({key, rec})) continue;
      ASSERT_EQ(ix_delete(named(slot, key, rec)), 1);
      want.erase({key, rec});
    }
    EXPECT_EQ(walk_slot(slot), std::vector<Entry>(want.begin(), want.end())) << "round " << round;
    ix_unlock(slot);
  }
  ASSERT_EQ(ix_lock(0), 0);
  EXPECT_EQ(walk_slot(0), std::vector<Entry>(want.begin(), want.end()));
  ix_unlock(0);
  ix_close(0);
  ix_close(1);
  ntx_teardown();
  std::string out;
  EXPECT_EQ(ntx_tool({"verify", path}, &out), 0) << out;
}

}  // namespace

TEST(PageStore, TwoSharedHandlesSeeEachOthersChanges) {
  for (std::size_t budget : {kNtxStorePages, std::size_t(40)}) {
    SCOPED_TRACE(budget);
    shared_handles(budget);
  }
}

namespace {

// Pages the buffers give up while changed wait in the store: with few
// buffers and a store that holds the whole index, a page of the file that a
// run of changes keeps changing is written at the flush, not before; with a
// small store the sweep writes the changed pages whose places it needs.
void changes_reach_the_file_at_the_flush(std::size_t storePages) {
  ClipperIndex ix(0);
  NtxSettings settings;
  settings.buffers = 3;
  ix_close(0);
  ntx_setup(settings);
  ntx_store_setup(settings.maxOpen, storePages);
  ASSERT_EQ(ix_open(ix.path, false, 0), 0);
  const std::string before = file_bytes(ix.path);
  std::set<Entry> want;
  std::mt19937 rng(17);
  for (int rec = 1; rec <= 3000; ++rec) {
    std::string key = key_of(rng());
    ASSERT_EQ(ix_insert(ix.named(key, rec)), 1) << rec;
    want.insert({key + "  ", rec});
  }
  for (int rec = 1; rec <= 3000; rec += 3) {
    auto it = std::find_if(want.begin(), want.end(), [&](const Entry& e) { return e.second == rec; });
    ASSERT_EQ(ix_delete(ix.named(it->first, rec)), 1) << rec;
    want.erase(it);
  }
  EXPECT_EQ(ix.walk(), std::vector<Entry>(want.begin(), want.end()));
  // The first root, a leaf since the first split, changed all along.
  if (storePages == kNtxStorePages) {
    EXPECT_TRUE(file_bytes(ix.path).compare(kNtxPage, kNtxPage, before, kNtxPage, kNtxPage) == 0)
        << "a changed page was written before the flush";
  }
  EXPECT_EQ(ix.verify(), std::to_string(want.size()) + " keys\n");
  EXPECT_EQ(index_entries(ix.path), want);
}

}  // namespace

TEST(PageStore, ChangedPagesReachTheFileAtTheFlush) {
  for (std::size_t budget : {kNtxStorePages, std::size_t(40)}) {
    SCOPED_TRACE(budget);
    changes_reach_the_file_at_the_flush(budget);
  }
}

// A page put where every buffer holds a changed page that cannot be
// written is refused for want of a buffer, and changes nothing; an offset
// that is not a page's is refused as a write.
TEST(PageCache, APutThatGetsNoBufferSaysSo) {
  ClipperIndex ix(0);
  for (int rec = 1; rec <= 300; ++rec) ASSERT_EQ(ix_insert(ix.named(key_of(rec * 7919u), rec)), 1) << rec;
  ASSERT_EQ(ix_flush(0), 0);
  NtxSettings settings;
  settings.buffers = 3;
  ix_close(0);
  ntx_setup(settings);
  ntx_store_setup(settings.maxOpen, 0);
  ASSERT_EQ(ix_open(ix.path, false, 0), 0);
  ASSERT_GE(ntx_slot(0)->eof, 6u * kNtxPage);
  std::uint8_t page[kNtxPage];
  for (std::uint32_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(ntx_get_page(0, n * kNtxPage, page));
    ASSERT_EQ(ntx_put_page(0, n * kNtxPage, page), 1);
  }
  ntx_slot(0)->writeError = EIO;
  const std::string before = file_bytes(ix.path);
  std::memset(page, 'x', sizeof page);
  EXPECT_EQ(ntx_put_page(0, 4 * kNtxPage, page), kNtxNoBuffer);
  EXPECT_EQ(ntx_put_page(0, 4 * kNtxPage + 1, page), kNtxWriteFail);
  EXPECT_EQ(file_bytes(ix.path), before);
  ntx_slot(0)->writeError = 0;
}

TEST(KeyOrder, EightBytesAtATimeIsByteOrder) {
  std::mt19937 rng(23);
  const std::uint8_t alphabet[] = {0x00, 0x01, 0x41, 0x7F, 0x80, 0xFE, 0xFF};
  for (int size : {1, 7, 8, 9, 10, 16, 17, 127}) {
    for (int n = 0; n < 2000; ++n) {
      std::uint8_t a[kNtxMaxKey], b[kNtxMaxKey];
      for (int i = 0; i < size; ++i) a[i] = b[i] = alphabet[rng() % sizeof alphabet];
      if (n % 4) b[rng() % size] = alphabet[rng() % sizeof alphabet];   // one byte may differ
      int want = std::memcmp(a, b, static_cast<std::size_t>(size));
      int got = ntx_key_compare(a, b, size);
      ASSERT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << "size " << size;
    }
  }
}
