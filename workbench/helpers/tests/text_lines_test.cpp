/*
 * Checks the helpers for line text, archive causes and identifiers on in-memory data, without
 * files. The reader cases let DetectBom settle the encoding and then call ReadLine, in part until
 * it throws, while the writer case compares raw bytes. The others compare plain function results
 * with literals.
 */
#include <gtest/gtest.h>

#include "wbhelpers/archive.h"
#include "wbhelpers/identifier.h"
#include "wbhelpers/text_lines.h"

namespace {

// Puts the mark first and then each code unit low byte first, so U+00E9 becomes E9 00.
std::string Utf16(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(TextLineReader, ReadsUtf16WithMarkAndAnsiWithout) {
  for (const std::string& bytes : {Utf16(u"a=\u00e9\r\nb\n"), std::string("a=\xE9\r\nb\n")}) {
    wb::TextLineReader in(bytes);
    in.DetectBom();
    EXPECT_EQ(in.ReadLine(), "a=\xC3\xA9");  // é either way
    EXPECT_EQ(in.ReadLine(), "b");
    EXPECT_EQ(in.lineCount(), 2);
    EXPECT_EQ(in.lastLine(), "b");
    try {
      in.ReadLine();
      ADD_FAILURE() << "read past the end";
    } catch (const wb::ArchiveError& e) {
      EXPECT_EQ(e.cause(), wb::kArchiveEndOfFile);
    }
  }
}

TEST(TextLineReader, LineWithoutItsEndIsTheEndOfFile) {
  // The last input is cut to five bytes, FF FE 78 00 0A, so its line feed lacks the high byte and
  // does not count as a line end.
  for (const std::string& bytes : {Utf16(u"last"), std::string("last"), Utf16(u"x\n").substr(0, 5)}) {
    wb::TextLineReader in(bytes);
    in.DetectBom();
    EXPECT_THROW(in.ReadLine(), wb::ArchiveError);
  }
}

TEST(TextLineWriter, WritesUtf16WithMarkAndCrLf) {
  wb::TextLineWriter out;
  out.WriteLine("A=\xC3\xA9");
  // The length is given because the NULs would end the text early: 2 bytes of mark and 5 units of
  // 2 make 12. The mark has its own literal, or \xFE would take the A as a further hex digit.
  EXPECT_EQ(out.bytes(), std::string("\xFF\xFE" "A\0=\0\xE9\0\r\0\n\0", 12));
}

TEST(SplitKeyValue, SplitsAtTheFirstEquals) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(wb::SplitKeyValue("k=v=w"), P("k", "v=w"));
  EXPECT_EQ(wb::SplitKeyValue("=C:=C:\\"), P("", "C:=C:\\"));
  EXPECT_EQ(wb::SplitKeyValue("-endobj-"), P("-endobj-", ""));
  EXPECT_EQ(wb::SplitKeyValue("\xEF\xBB\xBFkey=1"), P("key", "1"));
}

TEST(ArchiveTexts, KnownCausesAndOthers) {
  EXPECT_EQ(wb::ArchiveCauseText(3), "Reached end of file while reading an object.");
  EXPECT_EQ(wb::ArchiveCauseText(5), "Invalid file format.");
  EXPECT_EQ(wb::ArchiveCauseText(8), "Cause=8");
  EXPECT_EQ(wb::FileCauseText(14), "End of file");
  EXPECT_EQ(wb::FileCauseText(-1), "Cause=-1");
}

TEST(GetIdentifierAt, FindsTheWordAroundAPosition) {
  struct Case {
    std::u16string_view line;
    std::size_t pos;
    const char16_t* word;  // nullptr: no identifier there
  };
  // Position 5 is the last character of b2_c, position 2 of "ab" is past its end, and 2y fails for
  // its leading digit.
  for (const Case& c : {Case{u"a+b2_c", 2, u"b2_c"}, Case{u"a+b2_c", 5, u"b2_c"}, Case{u"x 2y", 2, nullptr},
                        Case{u"a+b", 1, nullptr}, Case{u"ab", 2, nullptr}, Case{u"_x1", 0, u"_x1"}}) {
    std::u16string out = u"unchanged";
    EXPECT_EQ(wb::GetIdentifierAt(c.line, c.pos, out), c.word != nullptr);
    EXPECT_EQ(out, c.word ? c.word : u"unchanged");
  }
  EXPECT_TRUE(wb::ContainsNoCase("Application Main", "application"));
  EXPECT_FALSE(wb::ContainsNoCase("main.ks", ".dll"));
}

}  // namespace
