// The key queue, the field editor, key classes and kb_GetCode formats.
#include <gtest/gtest.h>

#include <vector>

#include "engine/console.h"
#include "engine/keyboard.h"

namespace {

// The queue takes 128 keys, codes 0 to 127, and refuses the next push instead of writing over the
// oldest key.
TEST(KeyQueue, KeepsOrderAndDropsThe129thKey) {
  KeyQueue q;
  for (int i = 0; i < KeyQueue::kCapacity; ++i) EXPECT_TRUE(q.push(KeyEntry{static_cast<std::uint16_t>(i), 0, 0, 0}));
  EXPECT_FALSE(q.push(KeyEntry{999, 0, 0, 0}));
  EXPECT_EQ(q.size(), 128);
  KeyEntry k;
  ASSERT_TRUE(q.pop(k));
  EXPECT_EQ(k.code, 0);
  EXPECT_TRUE(q.push(KeyEntry{500, 0, 0, 0}));   // the ring wraps
  // One pop and one push after the fill leave the keys 1 to 127 and then 500. The loop takes the
  // first 127, so the pop after it must give 500, the key stored in the freed place.
  for (int i = 1; i < 128; ++i) ASSERT_TRUE(q.pop(k));
  ASSERT_TRUE(q.pop(k));
  EXPECT_EQ(k.code, 500);
  EXPECT_FALSE(q.pop(k));
  EXPECT_EQ(q.front(), nullptr);
}

// Puts scan code 0x1E in the high byte and the character in the low byte: 'x' gives 0x1E78. The
// cast to unsigned char keeps a negative char from spreading its sign bits into the scan code.
std::uint16_t ch(char c) { return static_cast<std::uint16_t>(0x1E00 | static_cast<unsigned char>(c)); }

struct EditCase {
  const char* name;
  const char16_t* initial;
  std::vector<std::uint16_t> keys;
  const char16_t* result;
};

// In each row the last key is the one that ends the edit. In the cut row the text is held to
// "abcdefgh"; Z and then Y both land on the eighth place because the cursor cannot go past it,
// which gives "abcdefgY".
TEST(FieldEditor, KeysEditTheFieldAndFinish) {
  const EditCase cases[] = {
      {"append after three rights", u"abc", {kKeyRight, kKeyRight, kKeyRight, ch('x'), kKeyEnter}, u"abcx"},
      {"esc restores", u"abc", {ch('z'), ch('z'), kKeyEsc}, u"abc"},
      {"backspace", u"abc", {kKeyEnd, kKeyBackspace, kKeyEnter}, u"ab"},
      {"del at cursor", u"abc", {kKeyDel, kKeyEnter}, u"bc"},
      {"home and overwrite", u"abc", {kKeyEnd, kKeyHome, ch('Q'), kKeyTab}, u"Qbc"},
      {"control chars ignored", u"", {0x2001, ch('a'), 0x4800}, u"a"},
      {"cut to width, stops at end", u"abcdefghijk", {kKeyEnd, ch('Z'), ch('Y'), kKeyEnter}, u"abcdefgY"},
      {"left stops at start", u"ab", {kKeyLeft, ch('c'), kKeyEnter}, u"cb"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    FieldEditor e;
    e.start(5, 10, 8, 0x70, c.initial);
    bool done = false;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      done = e.key(c.keys[i]);
      // The editor may report the end at the last key only, so a key that finishes too early fails
      // here as well.
      EXPECT_EQ(done, i + 1 == c.keys.size());
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(e.result(), c.result);
  }
}

// Width 8 from column 10 covers columns 10 to 17, so column 18 keeps the normal attribute. Typing
// overwrites: after one step right, x replaces b.
TEST(FieldEditor, DrawsTheFieldOnTheConsole) {
  console().clear();
  FieldEditor e;
  e.start(5, 10, 8, 0x70, u"abc");
  EXPECT_EQ(console().row_text(5), u"          abc");
  EXPECT_EQ(console().cell(5, 17).attr, 0x70);
  EXPECT_EQ(console().cell(5, 18).attr, kAttrNormal);
  e.key(kKeyRight);
  e.key(ch('x'));
  EXPECT_EQ(console().row_text(5), u"          axc");
}

// Both functions must agree: one takes the whole code, the other the scan code and the character
// split from it.
TEST(KeyClasses, ByCodeAndByScanCode) {
  struct Case {
    std::uint16_t code;
    char cls;
    bool in;
  } const cases[] = {
      {ch('a'), '7', true},   {0x1E7F, '7', false}, {0x1E7F, '8', true},  {0x1E1F, '8', false},
      {kKeyHome, 'e', true},  {kKeyDel, 'e', true}, {0x4800, 'e', false}, {kKeyEnter, 'e', true},
      {0x3B00, 's', true},    {kKeyEnter, 's', true}, {ch('a'), 's', false}, {ch('a'), 'x', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SCOPED_TRACE(c.cls);
    EXPECT_EQ(key_in_class(c.code, c.cls), c.in);
    EXPECT_EQ(scan_in_class(static_cast<std::uint8_t>(c.code >> 8), static_cast<char16_t>(c.code & 0xFF), c.cls), c.in);
  }
}

// '#' gives the scan code as two hex digits and U the character as four. Each letter of "sacCNS"
// gives one flag digit, here set for s and N, and an unknown letter such as x gives nothing.
TEST(KeyFormats, LettersOfTheFormat) {
  KeyEntry k{0x1E61, 0x1E, u'a', kShift | kNumLock};
  EXPECT_EQ(format_key(k, u"#U"), u"1e0061");
  EXPECT_EQ(format_key(k, u"sacCNS"), u"100010");
  EXPECT_EQ(format_key(k, u"x#"), u"1e");
  EXPECT_EQ(format_key(k, u"UUUU"), u"006100610061");   // at most 12 characters
}

}  // namespace
