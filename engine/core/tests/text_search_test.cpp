// The search of a text in a text against the library's: every place in
// texts long enough for whole blocks of the vector compare and a tail.
#include <gtest/gtest.h>

#include <string>

#include "engine/text.h"
#include "text_search.h"

namespace {

using text_search::Chars;
using text_search::find_text;

// n characters that are not the needles' (one shares 'A''s low byte,
// another its high byte once swapped), with 'w' written at 'at'.
std::u16string hay(std::size_t n, std::u16string_view w = {}, std::size_t at = 0) {
  std::u16string s;
  for (std::size_t k = 0; k < n; ++k) s += u"x\u0141\u4100y"[k % 4];
  if (!w.empty()) s.replace(at, w.size(), w);
  return s;
}

TEST(TextSearch, FindsWhatTheLibraryFinds) {
  const std::u16string needles[] = {u"A", u"AB", u"AAB", u"xA", u"\u0141", u"ABCDEFGHIJ"};
  for (const std::u16string& w : needles)
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::u16string empty = hay(n);
      EXPECT_EQ(find_text(empty, w), Chars(empty).find(w)) << utf8(w.c_str()) << " in " << n;
      for (std::size_t at = 0; at + w.size() <= n; ++at) {
        const std::u16string s = hay(n, w, at);
        EXPECT_EQ(find_text(s, w), Chars(s).find(w)) << utf8(w.c_str()) << " at " << at << " of " << n;
        // The needle's first character met before it, the rest not following.
        const std::u16string twice = hay(n, w.substr(0, 1), at / 2) + w;
        EXPECT_EQ(find_text(twice, w), Chars(twice).find(w)) << utf8(w.c_str()) << " after its first of " << n;
      }
    }
}

TEST(TextSearch, EmptyAndLongerNeedles) {
  EXPECT_EQ(find_text(u"", u""), 0u);
  EXPECT_EQ(find_text(u"abc", u""), 0u);
  EXPECT_EQ(find_text(u"abc", u"abcd"), Chars::npos);
  EXPECT_EQ(find_text(u"", u"a"), Chars::npos);
  EXPECT_EQ(find_text(u"abcabcabcX", u"abcX"), 6u);
}

}  // namespace
