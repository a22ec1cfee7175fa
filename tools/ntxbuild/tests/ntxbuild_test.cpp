// ntxbuild, ntxremove and ntxdump as a user runs them over small tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>

#include "dbf_layout.h"
#include "index_fixture.h"
#include "sync_fault.h"
#include "table_maker.h"
#include "tabletools/ntx_routines.h"
#include "testing/tool_run.h"

namespace {

using namespace qeltest;
using namespace tooltest;

// Field is zero-based: the descriptors of 32 bytes follow the 32-byte table header, so field 1
// starts at byte 64.
DbfDescriptor descriptor(const std::string& table, int field) {
  std::string t = ReadFile(table);
  return dbf_decode_descriptor(reinterpret_cast<const std::uint8_t*>(t.data()) + 32 + 32 * field);
}

// (key, record) pairs in the order ntxdump prints them.
std::vector<std::pair<std::string, long>> dumped_items(const std::string& out) {
  std::vector<std::pair<std::string, long>> items;
  // The closing line of a page has a pointer but no record or key, so it does not match. Keys must
  // not contain a quote, which would end the match early.
  std::regex line(R"(RecNr +(\d+) Key '([^']*)')");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    items.emplace_back((*it)[2].str(), std::stol((*it)[1].str()));
  return items;
}

// With 50 keys a page, two levels hold at most 50 + 51 * 50 = 2600 keys, so 3000 keys force a tree
// of three levels or more and the order is checked across page splits and inner nodes.
TEST(Ntxbuild, IndexHoldsEveryRecordInKeyOrder) {
  std::string dir = FreshDir("ntxbuild_order");
  IndexedTable t = build_indexed(dir, sample_keys(3000, 10), 10);
  IndexImage img = load_index(dir + "/" + t.index);
  EXPECT_EQ(img.maxItems(), 50);
  EXPECT_EQ(hdr_u16(img.h(), kHdrHalf), 25);
  EXPECT_EQ(hdr_u16(img.h(), kHdrItemSize), 18);
  // The key expression starts at byte 22 of the header and is zero-terminated, which the string
  // comparison relies on.
  EXPECT_STREQ(reinterpret_cast<const char*>(img.h() + 22), "KEY");
  DbfDescriptor d = descriptor(dir + "/" + t.table, 1);
  EXPECT_TRUE(d.indexed());
  EXPECT_STREQ(d.ref, "KEYS");
  auto r = RunTool("ntxdump", {"KEYS"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::pair<std::string, long>> want;
  // Record numbers count from 1, while the vector counts from 0.
  for (std::size_t i = 0; i < t.keys.size(); ++i) want.emplace_back(t.keys[i], static_cast<long>(i + 1));
  // Pairs sort by key and then by record number, so identical keys are expected in record order.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(dumped_items(r.out), want);
  EXPECT_NE(r.out.find("Max items  50\nMin items  25\nKey expr   KEY\nUnique     Off\n"), std::string::npos);
}

// Each case builds a two-record table with one field and compares the header with figures worked
// out by hand. Width 20 gives 1022 / 30 = 34, less one 33, rounded down to 32, half 16. Width 128
// is the widest key allowed and still gets 6 items a page.
TEST(Ntxbuild, ShapeFollowsTheFieldWidth) {
  struct Case {
    char type;
    int width, max, half;
  } cases[] = {{'C', 10, 50, 25}, {'D', 8, 54, 27}, {'C', 1, 90, 45}, {'C', 128, 6, 3}, {'N', 20, 32, 16}};
  for (const Case& c : cases) {
    std::string dir = FreshDir("ntxbuild_shape");
    make_table(dir + "/T.DBF", {{"F", c.type, c.width}}, {{"1"}, {"2"}});
    // The field is given in small letters though the table has it in capitals, so this also relies
    // on the name being matched without regard to case.
    auto r = RunTool("ntxbuild", {"T.DBF", "f", "T.NTX", "-w"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    IndexImage img = load_index(dir + "/T.NTX");
    EXPECT_EQ(img.maxItems(), c.max) << c.width;
    EXPECT_EQ(hdr_u16(img.h(), kHdrHalf), c.half) << c.width;
  }
}

// The steps share one table and depend on their order: each run starts from the reference that the
// run before it set or cleared.
TEST(Ntxbuild, OptionsAndReferences) {
  std::string dir = FreshDir("ntxbuild_opts");
  make_table(dir + "/T.DBF", {{"A", 'C', 4}, {"B", 'C', 4}}, {});
  std::string before = ReadFile(dir + "/T.DBF");
  // An empty table: header page and empty root, the reference written.
  auto r = RunTool("ntxbuild", {"T.DBF", "A", "LONGINDEXNAME.NTX"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Completed OK\n");
  // Two pages of 1024 bytes: nothing is added to the root when the table has no records.
  EXPECT_EQ(ReadFile(dir + "/LONGINDEXNAME.NTX").size(), 2048u);
  // The reference holds eight characters, so the longer name is cut. The refusal below therefore
  // names LONGINDE.NTX, while the file on disk keeps its full name.
  EXPECT_STREQ(descriptor(dir + "/T.DBF", 0).ref, "LONGINDE");
  // Again: refused as indexed; after the reference is removed, a new name works.
  r = RunTool("ntxbuild", {"T.DBF", "A", "OTHER.NTX"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Field 'A' already indexed to file LONGINDE.NTX"), std::string::npos) << r.err;
  r = RunTool("ntxremove", {"t.dbf", "a"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "File updated\n");
  // Removing the reference must bring back the table byte for byte, so neither tool may leave
  // another change in the header or the descriptors.
  EXPECT_EQ(ReadFile(dir + "/T.DBF"), before);
  r = RunTool("ntxremove", {"T.DBF", "A"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Field 'A' is not indexed\n"), std::string::npos);
  // -h: the reference only, even over an existing file; -w: the file only.
  r = RunTool("ntxbuild", {"T.DBF", "A", "LONGINDEXNAME.NTX", "-h"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(descriptor(dir + "/T.DBF", 0).indexed());
  // Taken after the -h run, so the comparison below shows that -w changed nothing, the reference
  // of field A included.
  std::string table = ReadFile(dir + "/T.DBF");
  r = RunTool("ntxbuild", {"T.DBF", "B", "B.NTX", "-w"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/B.NTX"));
  EXPECT_EQ(ReadFile(dir + "/T.DBF"), table);
}

// Names given in small letters are stored in capitals: the field's name as
// the key expression and the index's name as the field's reference (before,
// the reference kept the small letters, which the runtime does not match).
TEST(Ntxbuild, StoresTheNamesInCapitals) {
  std::string dir = FreshDir("ntxbuild_capitals");
  make_table(dir + "/People.dbf", {{"NAME", 'C', 8}}, {{"b"}, {"a"}});
  // The table is asked for as people.dbf but stored as People.dbf, so the tool has to find it
  // whatever the case of its name.
  auto r = RunTool("ntxbuild", {"people.dbf", "name", "byname.ntx"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_STREQ(descriptor(dir + "/People.dbf", 0).ref, "BYNAME");
  // The index file itself keeps the small letters it was given; the reference in the table is what
  // becomes capitals.
  IndexImage img = load_index(dir + "/byname.ntx");
  EXPECT_STREQ(reinterpret_cast<const char*>(img.h() + 22), "NAME");
}

// The cases share one folder, and most ask for I.NTX, so a file left behind by one would also
// disturb those after it. They run from command line errors to faults in the table's contents.
TEST(Ntxbuild, RefusalsLeaveNoIndexBehind) {
  std::string dir = FreshDir("ntxbuild_bad");
  // Field M has a type that cannot be indexed, and W is one byte wider than the limit of 128.
  make_table(dir + "/T.DBF", {{"A", 'C', 4}, {"M", 'M', 10}, {"W", 'C', 129}}, {{"x"}, {"y"}});
  std::string full = ReadFile(dir + "/T.DBF");
  std::string shortTable = full;
  // Byte 4 is the low byte of the record count, which is stored low byte first.
  shortTable[4] = 5;   // five records claimed, two present
  WriteFile(dir + "/S.DBF", shortTable);
  // Cut inside the 32-byte header, to provoke the short read message.
  WriteFile(dir + "/H.DBF", full.substr(0, 10));
  // Its contents do not matter: the build has to refuse because the name is taken.
  WriteFile(dir + "/EXISTS.NTX", "x");
  struct Case {
    std::vector<std::string> args;
    std::string err, index;
  } cases[] = {
      {{"T.DBF", "A"}, "Use:", ""},
      {{"T.DBF", "A", "I.NTX", "-x"}, "Bad argument: -x\n", "I.NTX"},
      {{"T.DB", "A", "I.NTX"}, "should be name.DBF: 'T.DB'\n", "I.NTX"},
      {{"T.DBF", "A", "sub/I.NTX"}, "Drive/path illegal in .NTX name\n", ""},
      {{"T.DBF", "A", "I.IDX"}, "should be name.NTX: 'I.IDX'\n", "I.IDX"},
      {{"T.DBF", "A", "EXISTS.NTX"}, "Already exists: 'EXISTS.NTX'\n", ""},
      {{"T.DBF", "Q", "I.NTX"}, "Field 'Q' not in structure\n", "I.NTX"},
      {{"T.DBF", "M", "I.NTX"}, "Field M is not valid (Character, Logical, Numerical, Date)\n", "I.NTX"},
      {{"T.DBF", "W", "I.NTX"}, "Field width too great (max 128)\n", "I.NTX"},
      {{"NONE.DBF", "A", "I.NTX"}, "NONE.DBF: No such file", "I.NTX"},
      {{"H.DBF", "A", "I.NTX"}, "Read 10 of 32 bytes, file header\n", "I.NTX"},
      {{"S.DBF", "A", "I.NTX"}, "ERROR: Number of records wrong in .DBF header\n", "I.NTX"},
  };
  for (const Case& c : cases) {
    auto r = RunTool("ntxbuild", c.args, dir);
    EXPECT_EQ(r.code, 1) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A case without an index name skips this check, for instance the one whose file is put there
    // beforehand.
    if (!c.index.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir + "/" + c.index)) << c.err;
    }
  }
}

// The index routines' close tells when the index may not have reached the
// disk, so that a build is not reported done then.
TEST(Ntxbuild, ClosingTellsAFailedSync) {
  std::string dir = FreshDir("ntxbuild_sync");
  IndexedTable t = build_indexed(dir, sample_keys(10, 8), 8);
  tabletools::NtxIndex ix;
  // The cache has to be set up before the index is opened on it.
  tabletools::NtxAllocCache(ix, 8);
  ASSERT_EQ(tabletools::NtxOpen(dir + "/" + t.index, ix, tabletools::kNtxReadWrite | tabletools::kNtxExclusive), 0);
  NtxCursor c = tabletools::NtxCursorOn(ix);
  std::memset(c.searchKey, 'Z', 8);
  // Record 11 is one past the ten in the table, so this entry is not in the index yet and the
  // insert really changes it.
  c.searchRec = 11;
  ASSERT_EQ(tabletools::NtxInsert(c), 1);
  // The fault covers the close alone: the build and the insert have to succeed first. It is
  // switched off before the result is checked, so a failed expectation cannot carry it into later
  // tests.
  fail_syncs(true);
  const int closed = tabletools::NtxClose(ix);
  fail_syncs(false);
  ntx_teardown();
  EXPECT_EQ(closed, kNtxWriteFail);
}

// The name .DBF has the right ending but nothing before it, and is refused like a wrong extension.
// The table is valid and empty, so the missing field is the sole reason for the fourth refusal.
TEST(Ntxremove, CommandLineAndTableErrors) {
  std::string dir = FreshDir("ntxremove_bad");
  make_table(dir + "/T.DBF", {{"A", 'C', 4}}, {});
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"T.DBF"}, "Usage: NTXREMOVE file.DBF fieldname\n"},
      {{".DBF", "A"}, "should be name.DBF: '.DBF'\n"},
      {{"T.NTX", "A"}, "should be name.DBF: 'T.NTX'\n"},
      {{"T.DBF", "B"}, "Field 'B' not in structure\n"},
      {{"NO.DBF", "A"}, "NO.DBF: No such file"},
  };
  for (const Case& c : cases) {
    auto r = RunTool("ntxremove", c.args, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// Three keys fit in the root, so the dump shows one page whose pointers are 0. The keys are stored
// out of order: aa belongs to record 2 and has to be printed first.
TEST(Ntxdump, OneLeafRootAndRefusals) {
  std::string dir = FreshDir("ntxdump_leaf");
  IndexedTable t = build_indexed(dir, {"bb", "aa", "cc"}, 2);
  auto r = RunTool("ntxdump", {"KEYS.NTX"}, dir);
  ASSERT_EQ(r.code, 0);
  // The root is at 0x400, right after the header page, and an item is the 2 key bytes plus 8.
  EXPECT_NE(r.out.find("Magic      0006\nVersion    0001\nRoot       00000400\nFree list  00000000\n"
                       "Item size  10\nKey size   2\n"),
            std::string::npos)
      << r.out;
  std::size_t page = r.out.find("-----PAGE Addr=0400  Nr=1------\nPage header:  Count=3\n  ref[] =");
  EXPECT_NE(page, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("-----PAGE", page + 1), std::string::npos);
  // The last line is the pointer to the right of the last key, numbered like an item but without a
  // key.
  EXPECT_NE(r.out.find("Item 0: Ptr 0000=0  RecNr          2 Key 'aa'\nItem 1: Ptr 0000=0  RecNr          1 Key 'bb'\n"
                       "Item 2: Ptr 0000=0  RecNr          3 Key 'cc'\nItem 3: Ptr 0000=0\n"),
            std::string::npos)
      << r.out;
  std::string good = ReadFile(dir + "/KEYS.NTX");
  WriteFile(dir + "/SHORT.NTX", good.substr(0, 100));
  std::string bad = good;
  // Byte 0 is the low byte of the signature, which is 6 in a valid index.
  bad[0] = 7;
  WriteFile(dir + "/MAGIC.NTX", bad);
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{}, "Usage: NTXDUMP indexfilename[.NTX]\n", ""},
      {{std::string(121, 'x')}, "", "File name too long\n"},
      {{"NONE"}, "Cannot open NONE.NTX\n", ""},
      {{"SHORT"}, "", "Error reading header\n"},
      {{"MAGIC"}, "Magic      0007\nNot .NTX file\n", ""},
  };
  for (const Case& c : cases) {
    auto r = RunTool("ntxdump", c.args, dir);
    // Some refusals go to standard output and others to standard error, so both streams are
    // compared with the text of the case.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
