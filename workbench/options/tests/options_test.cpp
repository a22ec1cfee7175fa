/*
 * Checks environment groups and the environment and compiler pages by writing sections to memory
 * and reading them back. Lines builds expected or input text with CR LF ends, and Text reduces the
 * writer's UTF-16 output to ASCII so that the two can be compared. The environment page's read
 * cases set a file version where the layout depends on it, and DetectBom runs before each
 * Serialize from a reader. Failures are told apart by the cause in the ArchiveError.
 */
#include <gtest/gtest.h>

#include "wbhelpers/archive.h"
#include "wboptions/page_compiler.h"
#include "wboptions/page_environment.h"

namespace {

std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s.append(l).append("\r\n");
  return s;
}

std::string Text(const wb::TextLineWriter& out) {
  std::string s;  // the UTF-16 bytes back to ASCII
  // Starts past the two mark bytes and keeps the low byte of each unit, which is enough while the
  // text is ASCII.
  for (std::size_t i = 2; i < out.bytes().size(); i += 2) s += out.bytes()[i];
  return s;
}

TEST(EnvironmentGroup, BlockSizeAndForm) {
  wb::CEnvironmentGroup group;
  EXPECT_EQ(group.BlockSize(), 1u);
  group.Add({u"A", u"1"});
  group.Add({u"B", u"2"});
  EXPECT_EQ(group.BlockSize(), 9u);
  // The explicit length keeps the embedded NULs: two entries of 4 characters and the closing NUL
  // make 9.
  EXPECT_EQ(group.Block(), std::u16string(u"A=1\0B=2\0\0", 9));
}

TEST(EnvironmentGroup, FromBlock) {
  auto group = wb::CEnvironmentGroup::FromBlock(std::u16string(u"=C:=C:\\\0PATH=/bin\0junk\0X=1\0\0", 29));
  ASSERT_EQ(group.entries().size(), 2u);  // the walk stops at the string without "="
  EXPECT_EQ(group.entries()[0].name(), u"");
  EXPECT_EQ(group.entries()[0].value(), u"C:=C:\\");
  EXPECT_EQ(group.entries()[1].Text(), u"PATH=/bin");
  EXPECT_TRUE(wb::CEnvironmentGroup::FromBlock(std::u16string(1, u'\0')).entries().empty());
}

TEST(PageEnvironment, WritesAndReadsGroups) {
  wb::CPageEnvironment empty;
  wb::TextLineWriter out;
  empty.Serialize(out);
  // An empty group still has the closing NUL, so iSize is 1 and the reader's zero test accepts it.
  EXPECT_EQ(Text(out), Lines({"Page=Base Page", "iSize=1", "-endgroup-", "-endobj-"}));

  wb::CPageEnvironment page;
  wb::CEnvironmentGroup group;
  group.Add({u"A", u"1"});
  group.Add({u"B", u"2"});
  page.SetGroup(group);
  wb::TextLineWriter out2;
  page.Serialize(out2);
  EXPECT_EQ(Text(out2), Lines({"Page=Base Page", "iSize=9", "A=1", "B=2", "-endgroup-", "-endobj-"}));

  wb::CPageEnvironment back;
  // "107" sorts after "102", which selects the one-line-per-entry layout the writer produces.
  back.SetFileVersion("107");
  wb::TextLineReader in(out2.bytes());
  in.DetectBom();
  back.Serialize(in, "p.gkp");
  ASSERT_EQ(back.group().entries().size(), 2u);
  EXPECT_EQ(back.group().entries()[1].Text(), u"B=2");
}

TEST(PageEnvironment, OldVersionsHoldTheBlockRaw) {
  // Version "101" is below "102" as text; "99" is above it.
  std::string raw = Lines({"Page=Base Page", "iSize=8"}) + std::string("A=1\0B=2\0", 8) + Lines({"-endobj-"});
  wb::CPageEnvironment page;
  page.SetFileVersion("101");
  wb::TextLineReader in(raw);
  in.DetectBom();
  page.Serialize(in, "p.gkp");
  ASSERT_EQ(page.group().entries().size(), 2u);
  EXPECT_EQ(page.group().entries()[0].Text(), u"A=1");

  std::string lines = Lines({"Page=Base Page", "iSize=8", "A=1", "-endgroup-", "-endobj-"});
  wb::CPageEnvironment page99;
  // '9' sorts after '1', so the entry lines are read. The iSize of 8 does not match the single
  // entry, but this layout only needs it to be other than 0.
  page99.SetFileVersion("99");
  wb::TextLineReader in99(lines);
  in99.DetectBom();
  page99.Serialize(in99, "p.gkp");
  ASSERT_EQ(page99.group().entries().size(), 1u);
}

TEST(PageEnvironment, ZeroSizeIsInvalid) {
  wb::CPageEnvironment page;
  // The error comes on the iSize line itself, before a block is read.
  std::string text = Lines({"Page=Base Page", "iSize=0", "-endobj-"});
  wb::TextLineReader in(text);
  in.DetectBom();
  try {
    page.Serialize(in, "p.gkp");
    ADD_FAILURE();
  } catch (const wb::ArchiveError& e) {
    EXPECT_EQ(e.cause(), wb::kArchiveInvalidFormat);
  }
}

TEST(PageCompiler, SectionRoundTripAndFlags) {
  wb::CPageCompiler runtime(wb::CPageCompiler::kRuntimeKind);
  runtime.bHide = false;
  runtime.strCompile = "engine.EXE";
  runtime.strPrecompile = "prep \"a b\"";
  wb::TextLineWriter out;
  runtime.Serialize(out);
  EXPECT_EQ(Text(out), Lines({"Page=Runtime Page", "bHide=FALSE", "bDebugLogging=TRUE", "strCompile=engine.EXE",
                              "strPrecompile=prep \"a b\"", "-endobj-"}));
  wb::CPageCompiler back;
  wb::TextLineReader in(out.bytes());
  in.DetectBom();
  back.Serialize(in, "p.gkp");
  EXPECT_FALSE(back.bHide);
  EXPECT_EQ(back.strPrecompile, runtime.strPrecompile);
  EXPECT_EQ(back.PageType(), wb::kCompilerPage);  // the kind is the page's, not the file's

  struct Case {
    std::string text;
    int cause;  // 0: reads
  };
  // In turn: an opening value that is not checked with a lower-case flag, a wrong key on the
  // opening line, an unknown key, and a section that ends without "-endobj-".
  for (const Case& c : {Case{Lines({"Page=x", "bHide=true", "-endobj-"}), 0},
                        Case{Lines({"Paged=x", "-endobj-"}), wb::kArchiveInvalidFormat},
                        Case{Lines({"Page=x", "bOther=1", "-endobj-"}), wb::kArchiveInvalidFormat},
                        Case{Lines({"Page=x", "bHide=TRUE"}), wb::kArchiveEndOfFile}}) {
    wb::CPageCompiler page;
    wb::TextLineReader r(c.text);
    r.DetectBom();
    try {
      page.Serialize(r, "p.gkp");
      // Reached only when nothing was thrown, so a case that expected a cause fails here.
      EXPECT_EQ(c.cause, 0) << c.text;
      EXPECT_FALSE(page.bHide);  // "true" in lower case is not TRUE
    } catch (const wb::ArchiveError& e) {
      EXPECT_EQ(e.cause(), c.cause) << c.text;
    }
  }
  EXPECT_EQ(wb::PageTypeName(7), "?Type7?");
}

}  // namespace
