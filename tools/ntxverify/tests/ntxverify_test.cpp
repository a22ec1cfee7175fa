// ntxverify over indexes built by ntxbuild, whole and with seeded damage.
#include <gtest/gtest.h>

#include <functional>

#include "index_fixture.h"
#include "table_maker.h"
#include "testing/file_size_limit.h"
#include "testing/tool_run.h"

namespace {

using namespace qeltest;
using namespace tooltest;

// An index item is then 8 + 8 = 16 bytes: child link, record number and key.
constexpr int kWidth = 8;

// One way to spoil an index or its table. apply changes the bytes in memory, and the test writes
// both files back before the tool runs.
struct Damage {
  const char* what;
  std::function<void(IndexImage&, std::string& table)> apply;
  std::vector<std::string> findings;   // each in the report or on the screen
};

// Page n's file offset.
std::uint32_t pg(std::uint32_t n) { return n * kNtxPage; }

// at counts from the start of the file, so offsets from item() and header offsets such as kHdrFree
// both fit.
void put32(IndexImage& img, std::size_t at, std::uint32_t v) { set_u32(img.page(0) + at, v); }

TEST(Ntxverify, CleanIndexPassesEveryPass) {
  std::string dir = FreshDir("ntxverify_clean");
  IndexedTable t = build_indexed(dir, sample_keys(5000, kWidth), kWidth);
  auto r = RunTool("ntxverify", {"keys", "key"}, dir);
  EXPECT_EQ(r.code, 0) << r.out;
  for (const char* line : {"Database keys.DBF\n", "Field    KEY\n", "Index    KEYS.NTX\n",
                           "** PASS 1 ** Complete with 0 errors\n", "** PASS 2 ** Complete with 0 errors\n",
                           "** PASS 3 ** Complete with 0 missing entries\n", "** PASS 4 ** Complete with 0 obsolete keys\n",
                           "\n5000 keys, ", "\nNo errors detected\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  std::string report = ReadFile(dir + "/NTXVERIFY.ERR");
  // rfind() from position 0 can match at the start alone, so the report must open with the command
  // line.
  EXPECT_EQ(report.rfind("NTXVERIFY keys key\n\n", 0), 0u) << report;
  EXPECT_NE(report.find("No errors detected"), std::string::npos);
}

// A report the disk cannot take whole is told, never left as if complete.
TEST(Ntxverify, ReportCutShortIsTold) {
  // The first run, without a limit, measures both outputs. The second gets a file size limit
  // between the two, which the report passes and the messages do not.
  std::string dir = FreshDir("ntxverify_cut");
  build_indexed(dir, sample_keys(5000, kWidth), kWidth);
  IndexImage img = load_index(dir + "/KEYS.NTX");
  std::uint32_t leaf = img.leftmost(3);
  std::size_t a = img.item(leaf, 0), b = img.item(leaf, 1);
  // Swaps the two whole items, link, record number and key, so the keys fall out of order while
  // the offsets stay valid.
  for (int i = 0; i < 8 + kWidth; ++i) std::swap(img.bytes[a + i], img.bytes[b + i]);
  save_index(dir + "/KEYS.NTX", img);
  ToolRun r = RunTool("ntxverify", {"keys", "key"}, dir);
  // The 64 spare bytes leave room for the added "Cannot write" line, which is 27 bytes long.
  const std::size_t report = ReadFile(dir + "/NTXVERIFY.ERR").size(), messages = r.err.size() + 64;
  ASSERT_LT(messages, report) << "a limit that only the report passes";
  // Without the limit the message must be absent, or finding it later would prove nothing.
  EXPECT_EQ(r.err.find("Cannot write"), std::string::npos) << r.err;
  {
    qeltest::FileSizeLimit limit(messages);
    r = RunTool("ntxverify", {"keys", "key"}, dir);
  }
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Cannot write NTXVERIFY.ERR\n"), std::string::npos) << r.err;
}

TEST(Ntxverify, SeededDamageIsFound) {
  Damage cases[] = {
      {"two keys of a leaf swapped",
       [](IndexImage& img, std::string&) {
         std::uint32_t leaf = img.leftmost(3);
         std::size_t a = img.item(leaf, 0), b = img.item(leaf, 1);
         for (int i = 0; i < 8 + kWidth; ++i) std::swap(img.bytes[a + i], img.bytes[b + i]);
       },
       {"ERROR: Keys out of order ", "DUMP PAGE "}},
      {"a record's key changed in the table",
       [](IndexImage&, std::string& table) { table.replace(table.size() - kWidth, kWidth, "ZZZZZZZZ"); },
       {"ERROR: Record number 5000 Key 'ZZZZZZZZ' missing\n", "ERROR: There are 1 obsolete keys in index\n"}},
      {"the table one record shorter",
       [](IndexImage&, std::string& table) {
         // Byte 4 is the low byte of the record count in the table header. 5000 is 0x1388, so 0x88
         // becomes 0x87 and the count 4999, without a borrow.
         table[4] = static_cast<char>(table[4] - 1);
         // Drops the last 1 + 6 + 8 = 15 bytes, the last record, whose key stays in the index as
         // the obsolete one.
         table.resize(table.size() - 1 - 6 - kWidth);
       },
       {"** PASS 4 ** Complete with 1 obsolete keys\n", "ERROR: 1 obsolete keys\n"}},
      {"a free list that loops",
       [](IndexImage& img, std::string&) {
         // Two pages added at the end link to each other, and the header's free list starts at the
         // first, so following the links leads back to where it began.
         std::uint32_t end = static_cast<std::uint32_t>(img.bytes.size());
         img.bytes.append(2 * kNtxPage, '\0');
         put32(img, end, end + kNtxPage);
         put32(img, end + kNtxPage, end);
         put32(img, kHdrFree, end);
       },
       {"ERROR: Loop in free list\n"}},
      {"a page in neither the tree nor the free list",
       [](IndexImage& img, std::string&) { img.bytes.append(kNtxPage, '\0'); },
       {"WARNING: Free list incomplete, 1 pages missing\n"}},
      {"a file that does not end on a page",
       [](IndexImage& img, std::string&) { img.bytes.append(452, '\0'); },
       {"ERROR: File does not end on page boundary\n", "** PASS 4 ** Complete with 0 obsolete keys\n"}},
      {"a page with fewer keys than half",
       [](IndexImage& img, std::string&) { set_u16(img.page(img.leftmost(3)), 1); },
       {"has bad key count = 1, valid range", "missing\n"}},
      {"a child past the end of the file",
       [](IndexImage& img, std::string&) { put32(img, img.item(img.root(), 0), pg(5000)); },
       {"ERROR: Pointer 0 in node ", "past EOF\n"}},
      {"a child off the page boundary",
       [](IndexImage& img, std::string&) { put32(img, img.item(img.root(), 1), pg(3) + 5); },
       {"ERROR: Pointer 1 in node ", "not on page boundary [2]\n"}},
      {"a rightmost child off the page boundary",
       [](IndexImage& img, std::string&) {
         NtxNode root = img.node(img.root());
         // The entry after the last key is the rightmost link, and 7 is not a multiple of the page
         // size.
         put32(img, img.item(img.root(), root.count), 7);
       },
       {"not on page boundary [1]\n"}},
      {"a subtree linked twice",
       [](IndexImage& img, std::string&) {
         NtxNode root = img.node(img.root());
         // Link 1 now names the page of link 0, which the walk has been through by then, so its
         // walked flag is set.
         put32(img, img.item(img.root(), 1), root.items[0].child);
       },
       {"links a page already in the tree\n"}},
      {"leaves at two levels",
       [](IndexImage& img, std::string&) {
         NtxNode root = img.node(img.root());
         // A zero link marks a leaf, so the root counts as one at level 1 after the leaves below
         // have set a deeper level.
         put32(img, img.item(img.root(), root.count), 0);
       },
       {"at different levels\n"}},
      {"a key entered twice in one page",
       [](IndexImage& img, std::string&) {
         std::uint32_t leaf = img.leftmost(3);
         std::size_t a = img.item(leaf, 0), b = img.item(leaf, 1);
         // Copies 12 bytes from byte 4 of the item on, record number and key, and leaves the child
         // link alone. key() then meets the same key and record twice in one page.
         img.bytes.replace(b + 4, 4 + kWidth, img.bytes.substr(a + 4, 4 + kWidth));
       },
       {"ERROR: Duplicated key "}},
  };
  // Each case starts from a newly built table and index, so the damage does not add up.
  for (const Damage& d : cases) {
    std::string dir = FreshDir("ntxverify_damage");
    build_indexed(dir, sample_keys(5000, kWidth), kWidth);
    IndexImage img = load_index(dir + "/KEYS.NTX");
    // A root off the page boundary would end pass 1 before the seeded damage is reached.
    ASSERT_EQ(hdr_u32(img.h(), kHdrRoot) % kNtxPage, 0u);
    std::string table = ReadFile(dir + "/KEYS.DBF");
    d.apply(img, table);
    save_index(dir + "/KEYS.NTX", img);
    WriteFile(dir + "/KEYS.DBF", table);
    auto r = RunTool("ntxverify", {"KEYS.DBF", "KEY", "KEYS.NTX"}, dir);
    EXPECT_EQ(r.code, 1) << d.what << "\n" << r.out << r.err;
    std::string report = ReadFile(dir + "/NTXVERIFY.ERR");
    // Findings are in the report; the pass lines on the screen only.
    for (const std::string& f : d.findings)
      EXPECT_NE((report + r.out).find(f), std::string::npos) << d.what << ": " << f << "\n" << report.substr(0, 3000);
    // The closing line is expected in each case, also for the incomplete free list, whose finding
    // is worded as a warning.
    EXPECT_NE(report.find("ERROR(S) DETECTED"), std::string::npos) << d.what;
  }
}

// A leaf whose key count was cut below half is not walked: none of its keys
// counts as seen, and every one is missing in the lookups, those the cut
// count still shows as well, so that no key counts as obsolete.
TEST(Ntxverify, KeysOfAPageTheWalkRefusedAreMissingNotObsolete) {
  std::string dir = FreshDir("ntxverify_cut_leaf");
  build_indexed(dir, sample_keys(5000, kWidth), kWidth);
  IndexImage img = load_index(dir + "/KEYS.NTX");
  const std::uint32_t leaf = img.leftmost(3);
  // Decoded before the cut, so it still has the true number of keys, which pass 3 must report as
  // missing.
  const NtxNode before = img.node(leaf);
  // In an inner node the cut would hide the pages below as well, and more keys than its own would
  // be missing.
  ASSERT_EQ(before.items[0].child, 0u) << "a leaf";
  set_u16(img.page(leaf), 1);
  save_index(dir + "/KEYS.NTX", img);
  auto r = RunTool("ntxverify", {"KEYS", "KEY", "KEYS"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("has bad key count = 1, valid range"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("** PASS 3 ** Complete with " + std::to_string(before.count) + " missing entries\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("** PASS 4 ** Complete with 0 obsolete keys\n"), std::string::npos) << r.out;
  // The pass 4 line ends in "obsolete keys" without "in index", so this looks for the error line
  // alone.
  EXPECT_EQ(r.out.find("obsolete keys in index"), std::string::npos) << r.out;
}

TEST(Ntxverify, IdenticalKeysInDescendingRecordOrderWarnOnly) {
  std::string dir = FreshDir("ntxverify_clipper");
  // "other" sorts first, so item 0 is record 3 and the two equal keys follow as items 1 and 2.
  build_indexed(dir, {"same    ", "same    ", "other   "}, kWidth);
  IndexImage img = load_index(dir + "/KEYS.NTX");
  std::uint32_t root = img.root();
  // Items 1 and 2 hold "same" with records 1 and 2: give them 2 and 1.
  set_u32(img.page(0) + img.item(root, 1) + 4, 2);
  set_u32(img.page(0) + img.item(root, 2) + 4, 1);
  save_index(dir + "/KEYS.NTX", img);
  auto r = RunTool("ntxverify", {"KEYS", "KEY", "KEYS"}, dir);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("WARNING: Identical keys not sorted (Clipper)\n"), std::string::npos) << r.out;
  // The bracketed line is expected although -k was not given, since the warning sets keysUnsorted.
  // The exit code stays 0 because no error is counted.
  EXPECT_NE(r.out.find("[Clipper compatibility: Identical keys checked unsorted]\n"), std::string::npos);
  // With -k from the start there is nothing to warn about.
  r = RunTool("ntxverify", {"-k", "KEYS", "KEY", "KEYS"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
}

TEST(Ntxverify, CommandLine) {
  std::string dir = FreshDir("ntxverify_cmd");
  // The character field A is valid but has no index; the memo field M is there to be refused.
  make_table(dir + "/T.DBF", {{"A", 'C', 4}, {"M", 'M', 10}}, {});
  // Arguments, exit code and a text expected on standard output. The first two cases show the help
  // and exit with 0, the rest fail with 1.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{}, 0, "NTXVERIFY file[.DBF] field [index[.NTX]] -c -f -k\n"},
      {{"/?"}, 0, "If errors are found, batch file ERRORLEVEL is set to 1, otherwise 0.\n"},
      {{"-x"}, 1, "Command line error: unknown option letter -x\n"},
      {{"-kf"}, 1, "Command line error: '-' must be followed by exactly one option letter\n"},
      {{"T", "A", "I", "J"}, 1, "Command line error\n"},
      {{"T"}, 1, "Command line error: .DBF file name and field name must both be specified\n"},
      {{"NONE", "A"}, 1, "Cannot open NONE.DBF, error 2\n"},
      {{"T", "B"}, 1, "Field 'B' not in structure\n"},
      {{"T", "M"}, 1, "Field M is not valid (Character, Logical, Numerical, Date)\n"},
      {{"T", "A"}, 1, "No index reference for field 'A'\n"},
      {{"T", "A", "NONE"}, 1, "Cannot open .NTX file NONE.NTX\n"},
  };
  for (const Case& c : cases) {
    auto r = RunTool("ntxverify", c.args, dir);
    EXPECT_EQ(r.code, c.code) << c.out;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

}  // namespace
