// dbfdump over tables written through the shared layout: the listing, the
// delimited form and the refusals.
#include <gtest/gtest.h>


#include "dbf_layout.h"
#include "table_maker.h"
#include "testing/tool_run.h"

namespace {

using qeltest::FreshDir;
using qeltest::ReadFile;
using qeltest::RunTool;
using qeltest::WriteFile;

// Two records, the second deleted, each of 1 + 6 + 7 + 1 = 15 bytes after a 129-byte header. The
// table is read back and rewritten to put an index reference into the first descriptor, at byte
// 32, so that one field shows an index and the others show none.
std::string sample(const std::string& dir) {
  std::string path = dir + "/CUST.DBF";
  tooltest::make_table(path, {{"CUSTNO", 'C', 6}, {"AMOUNT", 'N', 7, 2}, {"OK", 'L', 1}},
                       {{"A1", "  12.50", "T"}, {"B22  ", "   3.00", "F"}}, {false, true});
  std::string t = ReadFile(path);
  dbf_set_index_ref(reinterpret_cast<std::uint8_t*>(t.data()) + 32, "CUSTNO");
  WriteFile(path, t);
  return path;
}

// Compares the whole of stdout, so a change to spacing, frame or order fails here. The heading
// shows O for the field OK because names are cut to the column width, and the asterisk marks the
// deleted record.
TEST(Dbfdump, ListsHeaderStructureAndRecords) {
  std::string dir = FreshDir("dbfdump_list");
  sample(dir);
  auto r = RunTool("dbfdump", {"CUST"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "DBFDUMP v5.0\n\n");
  // The frame in UTF-8, as kxmem draws its own (before, code page 437 bytes).
  std::string want = (
      "File                  CUST.DBF\n"
      "Version               3\n"
      "Date last accessed    01/05/26\n"
      "Records in file       2\n"
      "Header size (bytes)   129\n"
      "Record length (bytes) 15\n"
      "Fields in structure   3\n"
      "\n"
      "┌───────┬──────────────┬──────┬───────┬───────┬──────────────┐\n"
      "│ Field │ Name         │ Type │ Width │ Decs  │ Index        │\n"
      "╞═══════╪══════════════╪══════╪═══════╪═══════╪══════════════╡\n"
      "│ 0     │ CUSTNO       │ Char │ 6     │ 0     │CUSTNO.NTX    │\n"
      "│ 1     │ AMOUNT       │ Num  │ 7     │ 2     │ [None]       │\n"
      "│ 2     │ OK           │ Log  │ 1     │ 0     │ [None]       │\n"
      "└───────┴──────────────┴──────┴───────┴───────┴──────────────┘\n"
      "\n"
      "│ │Rec ║CUSTNO│ AMOUNT│O│\n"
      "│ │1   ║A1    │  12.50│T│\n"
      "│*│2   ║B22   │   3.00│F│\n");
  EXPECT_EQ(r.out, want);
}

// The header-only run must print the frame's bottom line but no record heading. The delimited runs
// must print the records and nothing else, including the deleted B22, with a separator after the
// last field.
TEST(Dbfdump, HeaderOnlyAndDelimitedForms) {
  std::string dir = FreshDir("dbfdump_forms");
  sample(dir);
  auto h = RunTool("dbfdump", {"-H", "CUST.DBF"}, dir);
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.out.find("└───────┴"), std::string::npos);
  EXPECT_EQ(h.out.find("│ │Rec"), std::string::npos);
  struct Case {
    std::string opt, out;
  } cases[] = {
      {"-c;", "A1;  12.50;T;\nB22;   3.00;F;\n"},
      {"-c", "A1,  12.50,T,\nB22,   3.00,F,\n"},
      {"-C|", "A1|  12.50|T|\nB22|   3.00|F|\n"},
  };
  for (const Case& c : cases) {
    auto r = RunTool("dbfdump", {c.opt, "CUST"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, c.out) << c.opt;
  }
}

// Field B has no known type but still takes 3 bytes, so C must be read from byte 6 and give cd
// rather than part of xyz. The run still succeeds, with the complaint on stderr.
TEST(Dbfdump, UnknownTypesGetNoColumn) {
  std::string dir = FreshDir("dbfdump_types");
  tooltest::make_table(dir + "/T.DBF", {{"A", 'C', 2}, {"B", 'X', 3}, {"C", 'C', 2}}, {{"ab", "xyz", "cd"}});
  auto r = RunTool("dbfdump", {"-c", "T"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "ab,cd,\n");
  EXPECT_NE(r.err.find("Unknown field type 58='X'\n"), std::string::npos) << r.err;
}

TEST(Dbfdump, RefusesWhatItCannotList) {
  std::string dir = FreshDir("dbfdump_bad");
  std::string good = ReadFile(sample(dir));
  // Overwrites bytes in a copy of the good table without changing its size. The cases give
  // std::string an explicit length because one of them holds a zero byte, which would end a plain
  // literal early.
  auto patched = [&](int at, std::string bytes) {
    std::string t = good;
    t.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
    return t;
  };
  // The header values are little-endian. At offset 8, 0x2121 is 8481, which leaves room for 264
  // descriptors against a limit of 256, and 0x0020 leaves room for none. At offset 10, 0x0801 is
  // 2049, one over the longest record. The cut files stop inside a part: 70 bytes leave 6 of the
  // second descriptor, and losing the last 4 leaves 11 of the second record's 15.
  struct Case {
    std::string name, bytes;
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {"", "", {}, "Missing file name\n", "\tDBFDUMP -c[char] filename\n"},
      {"", "", {"-h"}, "Missing file name\n", "Use:"},
      {"", "", {std::string(64, 'n')}, "", "Path name too long\n"},
      {"", "", {"NOPE"}, "", "Cannot open 'NOPE.DBF'\n"},
      {"S.DBF", good.substr(0, 20), {"S.DBF"}, "", "ERROR - Read 20 of 32 bytes, file header\n"},
      {"F.DBF", patched(8, std::string("\x21\x21", 2)), {"F.DBF"}, "Bad number of fields\n", ""},
      {"Z.DBF", patched(8, std::string("\x20\x00", 2)), {"Z.DBF"}, "Bad number of fields\n", ""},
      {"L.DBF", patched(10, std::string("\x01\x08", 2)), {"L.DBF"}, "Bad record length\n", ""},
      {"D.DBF", good.substr(0, 70), {"D.DBF"}, "", "Read 6 of 32 bytes, field\n"},
      {"R.DBF", good.substr(0, good.size() - 4), {"R.DBF"}, "", "Read 11 of 15 bytes, record\n"},
  };
  for (const Case& c : cases) {
    // Cases without a file name test the command line or a file that does not exist, so nothing is
    // written for them.
    if (!c.name.empty()) WriteFile(dir + "/" + c.name, c.bytes);
    auto r = RunTool("dbfdump", c.args, dir);
    EXPECT_EQ(r.code, 1) << c.out << c.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
