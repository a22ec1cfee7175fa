// dbfbuild as a user runs it: definition files in, tables or errors out.
#include <gtest/gtest.h>

#include <cstdint>

#include "dbf_layout.h"
#include "testing/tool_run.h"

namespace {

using qeltest::FreshDir;
using qeltest::ReadFile;
using qeltest::RunTool;
using qeltest::WriteFile;

// Makes n one-byte character fields with distinct names F1 to Fn, so a test can hit the field
// limit without also hitting the duplicate-name or record-length checks.
std::string fields(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "F" + std::to_string(i) + ",C,1\n";
  return s;
}

// The definitions mix case and put blanks around the commas on purpose: names must come out in
// upper case, the type n must be taken as N, and the blanks must be dropped.
TEST(Dbfbuild, BuildsHeaderAndDescriptorsFromDefinitions) {
  std::string dir = FreshDir("dbfbuild_ok");
  WriteFile(dir + "/cust.def", "name,C,20\namount , n, 10, 2\nflag,L,1\n");
  auto r = RunTool("dbfbuild", {"CUST", "cust.def"}, dir);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "\nDBFBUILD v5.0\n\n");
  EXPECT_NE(r.out.find("Type Width   Name\n   C     20   NAME\n   N     10   AMOUNT\n   L      1   FLAG\n"),
            std::string::npos)
      << r.out;
  // The printed length is the sum of the widths, 20 + 10 + 1 = 31; the header's recLen below is 32
  // because it also counts the status byte.
  EXPECT_NE(r.out.find("Record length = 31\nCreated OK\n"), std::string::npos) << r.out;
  std::string t = ReadFile(dir + "/CUST.DBF");
  // A 32-byte header, three 32-byte descriptors and one terminator: 32 + 96 + 1.
  ASSERT_EQ(t.size(), 129u);
  auto* b = reinterpret_cast<const std::uint8_t*>(t.data());
  DbfHeaderInfo h = dbf_decode_header(b);
  EXPECT_EQ(h.version, 3);
  EXPECT_EQ(h.headerLen, 129);
  EXPECT_EQ(h.recLen, 32);
  EXPECT_EQ(h.recCount, 0u);
  EXPECT_GE(h.month, 1);
  EXPECT_LE(h.month, 12);
  const char* names[] = {"NAME", "AMOUNT", "FLAG"};
  const char types[] = {'C', 'N', 'L'};
  const int widths[] = {20, 10, 1}, decs[] = {0, 2, 0};
  for (int i = 0; i < 3; ++i) {
    // Descriptors follow the header directly, so number i starts at 32 + 32 * i, which is 32, 64
    // and 96 here.
    DbfDescriptor d = dbf_decode_descriptor(b + 32 + 32 * i);
    EXPECT_STREQ(d.name, names[i]);
    EXPECT_EQ(d.type, types[i]);
    EXPECT_EQ(d.width, widths[i]);
    EXPECT_EQ(d.decimals, decs[i]);
    EXPECT_FALSE(d.indexed());
  }
  // The terminator is the last byte of the file, at 32 + 3 * 32.
  EXPECT_EQ(static_cast<std::uint8_t>(t[128]), kDbfDescEnd);
}

// The expected size shows how many fields were taken. With two fields it is 32 * 3 + 1 = 97, so
// field c after the blank line must not count, and a line of blanks and tabs must end the list
// like an empty one. The CRLF case must give the same 97 bytes. The 512 fields give 32 * 513 + 1 =
// 16417.
TEST(Dbfbuild, BlankLineEndsDefinitionsAndMaximumFieldsFit) {
  struct Case {
    std::string defs;
    std::size_t size;
  } cases[] = {
      {"a,C,5\nb,D,8\n\nc,C,3\n", 32 * 3 + 1},
      {"a,C,5\nb,D,8\n   \t\nc,C,3\n", 32 * 3 + 1},
      {"a,C,5\r\nb,D,8\r\n", 32 * 3 + 1},
      {fields(512), 32 * 513 + 1},
  };
  for (const Case& c : cases) {
    std::string dir = FreshDir("dbfbuild_blank");
    WriteFile(dir + "/t.def", c.defs);
    auto r = RunTool("dbfbuild", {"t", "t.def"}, dir);
    EXPECT_EQ(r.code, 0) << c.defs.substr(0, 40) << r.out;
    EXPECT_EQ(ReadFile(dir + "/t.DBF").size(), c.size) << c.defs.substr(0, 40);
  }
}

// Each case breaks one rule, and recno in the message is the field's number counted from 1. A
// after a is a duplicate because names are compared without regard to case. The last case has 33
// fields of 255 bytes, 8415 in total; 32 of them would make 8160 and stay under the 8192 limit.
TEST(Dbfbuild, BadDefinitionsNameTheFieldAndFail) {
  struct Case {
    std::string defs, error;
  } cases[] = {
      {"a,C,0\n", "Error - Illegal field width recno 1\n"},
      {"a,C,5\nb,C,256\n", "Error - Illegal field width recno 2\n"},
      {"a,C,ab\n", "Error - Illegal field width recno 1\n"},
      {"a,C,1234\n", "Error - Illegal field width recno 1\n"},
      {"a,C\n", "Error - Illegal field width recno 1\n"},
      {"a,X,5\n", "Error - Illegal field type recno 1\n"},
      {"a,CC,5\n", "Error - Illegal field type recno 1\n"},
      {"abcdefghijkl,C,5\n", "Error - Illegal field name recno 1\n"},
      {",C,5\n", "Error - Illegal field name recno 1\n"},
      {"a,C,5\nA,N,3,0\n", "Error - Duplicate field name recno 2\n"},
      {"a,N,5\n", "Error - Illegal field decimals recno 1\n"},
      {"a,N,5,x\n", "Error - Illegal field decimals recno 1\n"},
      {"a,N,5,256\n", "Error - Illegal field decimals recno 1\n"},
      {fields(513), "Error - Number of fields exceeds maximum 512\n"},
      {"a,C,255\nb,C,255\nc,C,255\nd,C,255\ne,C,255\nf,C,255\ng,C,255\nh,C,255\ni,C,255\nj,C,255\nk,C,255\n"
       "l,C,255\nm,C,255\nn,C,255\no,C,255\np,C,255\nq,C,255\nr,C,255\ns,C,255\nt,C,255\nu,C,255\nv,C,255\n"
       "w,C,255\nx,C,255\ny,C,255\nz,C,255\nza,C,255\nzb,C,255\nzc,C,255\nzd,C,255\nze,C,255\nzf,C,255\nzg,C,255\n",
       "Error - Record Length exceeds maximum 8192\n"},
  };
  for (const Case& c : cases) {
    std::string dir = FreshDir("dbfbuild_bad");
    WriteFile(dir + "/t.def", c.defs);
    // The table is named with its extension here, while the other tests leave it off.
    auto r = RunTool("dbfbuild", {"t.dbf", "t.def"}, dir);
    EXPECT_EQ(r.code, 1) << c.error;
    // The messages are looked for in stdout, where the tool's error function prints them.
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.defs.substr(0, 30) << "\n" << r.out;
  }
}

// The long name has 64 characters, one over the limit. The tool opens the table before the
// definition file, so the nodir case fails on the table even though t.def is not created in this
// directory, and missing.def is reported only once t.DBF has been opened.
TEST(Dbfbuild, CommandLineErrors) {
  std::string dir = FreshDir("dbfbuild_cmd");
  std::string longName(64, 'x');
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{}, "", "Usage: DBFBUILD [path]name[.DBF] deffile\n"},
      {{"a"}, "", "Deffile contains one line for each field: name,type,width[,decs]\n"},
      {{"a", "b", "c"}, "", "Type is one of: CLND, decs is only required if type is N (Numeric)\n"},
      {{longName, "t.def"}, "Error - Path name to long " + longName + "\n", ""},
      {{"t", "missing.def"}, "Error - Can't open missing.def for read access\n", ""},
      {{"nodir/t", "t.def"}, "Error - Can't open nodir/t.DBF for write access\n", ""},
  };
  for (const Case& c : cases) {
    auto r = RunTool("dbfbuild", c.args, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
