// The console cell buffer: placed writes, fills, scrolling and running output.
#include <gtest/gtest.h>

#include "engine/console.h"

namespace {

std::u16string row_of(const ConsoleBuffer& c, int row) { return c.row_text(row); }

TEST(ConsoleBuffer, PutWritesCellsWithAttributeAndRefusesToPassTheLastCell) {
  ConsoleBuffer c;
  EXPECT_TRUE(c.put(3, 5, u"abc", 0x1E));
  EXPECT_EQ(row_of(c, 3), u"     abc");
  EXPECT_EQ(c.cell(3, 6).ch, u'b');
  EXPECT_EQ(c.cell(3, 6).attr, 0x1E);
  EXPECT_EQ(c.cell(3, 8).attr, kAttrNormal);
  EXPECT_FALSE(c.put(24, 78, u"xyz", 7));
  EXPECT_EQ(row_of(c, 24), u"");
  EXPECT_TRUE(c.put(24, 77, u"xyz", 7));
  EXPECT_FALSE(c.put(25, 0, u"a", 7));
}

TEST(ConsoleBuffer, FillAndScrollMoveOnlyTheArea) {
  ConsoleBuffer c;
  for (int r = 0; r < 4; ++r) c.put(r, 0, std::u16string(1, char16_t(u'a' + r)) + u"....", 7);
  c.scroll(0, 1, 3, 4, 1, 0x70);   // columns 1..3 of rows 0..3 move up
  EXPECT_EQ(row_of(c, 0), u"a....");
  EXPECT_EQ(c.cell(3, 1).ch, u' ');
  EXPECT_EQ(c.cell(3, 1).attr, 0x70);
  c.put(1, 1, u"X", 7);
  c.scroll(0, 1, 3, 4, -2, 7);
  EXPECT_EQ(c.cell(3, 1).ch, u'X');
  EXPECT_EQ(c.cell(0, 1).ch, u' ');
  c.scroll(0, 0, 80, 4, 26, 7);   // more than the height clears
  for (int r = 0; r < 4; ++r) EXPECT_EQ(row_of(c, r), u"");
  c.fill(2, 2, 3, 2, u'#', 0x4F);
  EXPECT_EQ(row_of(c, 3), u"  ###");
  c.fill(23, 0, 80, 3, u'#', 7);   // passes the last row: nothing
  EXPECT_EQ(row_of(c, 23), u"");
}

TEST(ConsoleBuffer, RunningOutputWrapsAndScrollsTheOutputRows) {
  ConsoleBuffer c;
  c.write_line(std::u16string(85, u'x'), 7);
  EXPECT_EQ(row_of(c, 0).size(), 80u);
  EXPECT_EQ(row_of(c, 1), u"xxxxx");
  for (int i = 0; i < 30; ++i) c.write_line(u"line " + std::u16string(1, char16_t(u'A' + i)), 7);
  EXPECT_EQ(row_of(c, 22), u"line ^");   // 'A' + 29
  EXPECT_EQ(row_of(c, 23), u"");
  EXPECT_EQ(row_of(c, 24), u"");          // the last row is not part of the output
}

}  // namespace
