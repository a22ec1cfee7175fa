// String streams over ANSI and UTF-16 texts.
#include <cstring>
#include "media_env.h"

namespace {

using StringStreamTest = MediaEnv;

// One read: the number of bytes to ask for, the text that must arrive and the end flag that must
// come with it.
struct Step {
  long ask;
  const char* expect;
  bool end;
};

// The steps share one stream, so each continues where the previous one stopped. Keep ask within
// the 16 bytes of buf.
void Reads(CStream& s, std::initializer_list<Step> steps) {
  for (const Step& st : steps) {
    char buf[16] = {};
    long got = -1;
    bool end = false;
    ASSERT_TRUE(s.Read(buf, st.ask, sizeof buf, &got, &end));
    EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), st.expect);
    EXPECT_EQ(end, st.end);
  }
}

TEST_F(StringStreamTest, ReadsDeliverTheTextAndThenTheEnd) {
  StreamRef a, b, c;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&a.s, "abc"));
  Reads(*a, {{10, "abc", true}});
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&b.s, "abc"));
  // The end is reported by a read that comes up short, not by one that takes exactly the last
  // byte. Asking for 3 of 3 bytes gives no end yet; the next read is empty and reports it.
  Reads(*b, {{3, "abc", false}, {3, "", true}});
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&c.s, "abcd"));
  Reads(*c, {{2, "ab", false}, {2, "cd", false}, {1, "", true}});
  long n = 0;
  // The text has been read to its end, yet the count is still 4: it is the total, not what
  // remains.
  EXPECT_TRUE(c->GetByteCount(&n));
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(c->GetLength(&n, UNITS_Bytes));
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(c->IsMemory());
}

TEST_F(StringStreamTest, EmptyTextHasNoFormat) {
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&s.s, ""));
  CDataFormat f;
  // Opening an empty text succeeds; the failure appears when the format is asked for.
  EXPECT_FALSE(s->GetFormat(&f));
  ExpectError("stream", 11, "Stream format unknown");
}

TEST_F(StringStreamTest, StartPositionCountsCharacters) {
  const unsigned short text[] = {'h', 'e', 'l', 'l', 'o'};
  StreamRef s;
  ASSERT_TRUE(CStreamMgr::OpenUnicodeStringStream(&s.s, text, 5));
  CDataFormat f;
  ASSERT_TRUE(s->GetFormat(&f));
  EXPECT_EQ(f.GetCoding(), CODING_Unicode);
  EXPECT_EQ(f.GetBitsPerSample(), 16);
  // Despite the unit's name, 3 means three characters here. That skips "hel" and leaves two UTF-16
  // characters, while Read still counts bytes and so returns 4.
  s->SetStartPos(3, UNITS_Bytes);
  unsigned short buf[8] = {};
  long got = 0;
  bool end = false;
  ASSERT_TRUE(s->Read(buf, 16, 16, &got, &end));
  EXPECT_EQ(got, 4);
  EXPECT_TRUE(end);
  EXPECT_EQ(buf[0], 'l');
  EXPECT_EQ(buf[1], 'o');

  StreamRef a;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&a.s, "hello"));
  a->SetStartPos(3, UNITS_Bytes);
  Reads(*a, {{10, "lo", true}});
}

}  // namespace
