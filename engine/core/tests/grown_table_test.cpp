// Tables sized by a setting make their entries on first use: an entry never
// made reads as fresh and counts as free, references stay good while later
// entries are made, and a size that can never be had fails when first needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/grown_table.h"

namespace {

struct Entry {
  int owner = -1;
  std::string text;
};
bool is_free(const Entry& e) { return e.owner < 0; }

}  // namespace

TEST(GrownTable, EntriesAreMadeOnFirstUseAndStayPut) {
  GrownTable<Entry> table;
  table.open(3000);
  EXPECT_EQ(table.size(), 3000u);
  EXPECT_EQ(table.made(), 0u);
  EXPECT_EQ(table.find(0), nullptr);
  ASSERT_TRUE(table.room());
  EXPECT_EQ(table.made(), 0u);

  Entry& first = table[2];
  first = {7, "first"};
  EXPECT_EQ(table.made(), 3u);
  EXPECT_EQ(table[2999].owner, -1);
  first.text += " still";
  EXPECT_EQ(table[2].text, "first still");
  ASSERT_NE(table.find(1), nullptr);
  EXPECT_EQ(table.find(1)->owner, -1);
  EXPECT_EQ(table.find(3000), nullptr);

  table.close();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(2), nullptr);
}

TEST(GrownTable, FirstFreeCountsEntriesNotMadeAsFree) {
  struct Case {
    std::size_t count;
    int taken;   // entries 0..taken-1 made and taken
    int freed;   // then this one given back, -1 none
    std::size_t want;
  };
  const Case cases[] = {
      {4, 0, -1, 0}, {4, 2, -1, 2}, {4, 3, 1, 1}, {4, 4, -1, 4}, {4, 4, 3, 3}, {0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    GrownTable<Entry> table;
    table.open(c.count);
    for (int i = 0; i < c.taken; ++i) table[static_cast<std::size_t>(i)].owner = i;
    if (c.freed >= 0) table[static_cast<std::size_t>(c.freed)].owner = -1;
    EXPECT_EQ(table.first_free(is_free), c.want) << c.count << " " << c.taken << " " << c.freed;
  }
}

TEST(GrownTable, RunsOfZerosAreMadeAsOneBlock) {
  GrownTable<char16_t> chars;
  chars.open(4 * 8);
  char16_t* third = chars.make(2 * 8, 8);
  third[0] = u'x';
  EXPECT_EQ(chars.made(), 24u);
  EXPECT_EQ(*chars.find(0), u'\0');
  EXPECT_EQ(chars.find(24), nullptr);
  EXPECT_EQ(chars.make(0, 8)[7], u'\0');
  EXPECT_EQ(chars.made(), 24u);
  EXPECT_EQ(*chars.find(16), u'x');
}

TEST(GrownTable, RoomThatCanNeverBeHadFailsWhenFirstNeeded) {
  GrownTable<std::uint64_t> table;
  table.open(SIZE_MAX / 4);
  EXPECT_EQ(table.size(), SIZE_MAX / 4);
  EXPECT_FALSE(table.room());
  EXPECT_EQ(table.made(), 0u);
}
