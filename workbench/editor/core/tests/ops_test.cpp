// What single operations do and undo, and the records they send.
#include <functional>

#include "editor_fixture.h"

namespace editor::test {
namespace {

using OpsTest = EditorTest;
using W = char16_t;

// Typing at column 5 of an empty line adds five blanks and then the character. The blanks belong
// to the same operation, so one Undo empties the line again and one Redo brings back blanks and
// character together.
TEST_F(OpsTest, TypingPastTheEndPadsAndUndoTakesTheBlanksBack) {
  WDoc doc;
  SetText(doc, u"\n\n");
  ASSERT_TRUE(doc.Execute(std::make_unique<CChInsertOp<W>>(5, 0, u'x', false)));
  ASSERT_TRUE(doc.Execute(std::make_unique<CChInsertOp<W>>(5, 2, u'y', false)));
  ASSERT_TRUE(doc.Execute(std::make_unique<CChInsertOp<W>>(2, 4, u'z', false)));
  EXPECT_EQ(Lines(doc), "     x||     y||  z");
  doc.Undo();
  EXPECT_EQ(Lines(doc), "     x||     y");
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(Lines(doc), "||");
  doc.Redo();
  EXPECT_EQ(Lines(doc), "     x||");
}

TEST_F(OpsTest, UndoOfAReplacingInsertionPutsTheSelectionBack) {
  WDoc doc;
  SetText(doc, u"one two\nthree");
  auto op = std::make_unique<CInsertOp<W>>(4, 0, u"2\r\n2");
  op->SetEndPos(2, 1);
  ASSERT_TRUE(doc.Execute(std::move(op)));
  EXPECT_EQ(Lines(doc), "one 2|2ree");
  doc.Undo();
  EXPECT_EQ(Lines(doc), "one two|three");
  doc.Redo();
  EXPECT_EQ(Lines(doc), "one 2|2ree");
}

TEST_F(OpsTest, ReplaceAll) {
  struct Case {
    const char* name;
    const char16_t* text;
    CSourcePos start, limit;
    const char16_t *search, *replace;
    bool matchCase, wholeWord;
    const char* result;  // nullptr: refused
    int error;
  };
  const Case cases[] = {
      {"twice on a line", u"xaxa", {0, 0}, kNoPos, u"a", u"bcd", true, false, "xbcdxbcd", 0},
      {"without case", u"Ab ab aB", {0, 0}, kNoPos, u"ab", u"-", false, false, "- - -", 0},
      {"whole words", u"ab ab_ ab", {0, 0}, kNoPos, u"ab", u"X", true, true, "X ab_ X", 0},
      {"word tests see the replaced text", u"..", {0, 0}, kNoPos, u".", u"a", true, true, "a.", 0},
      {"stops at the selection's end", u"aaaa\naaaa", {1, 0}, {2, 1}, u"a", u"bb", true, false, "abbbbbb|bbbbaa", 0},
      {"limit on one line stays on the old text", u"aaaaaaaa", {0, 0}, {5, 0}, u"a", u"bb", true, false,
       "bbbbbbbbbbaaa", 0},
      {"line breaks in the replacement", u"a;b;c", {0, 0}, kNoPos, u";", u";\r\n", true, false, "a;|b;|c", 0},
      {"not found", u"abc", {0, 0}, kNoPos, u"z", u"y", true, false, nullptr, kErrNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WDoc doc;
    SetText(doc, c.text);
    const std::string before = Lines(doc);
    auto op = std::make_unique<CFindAndReplaceOp<W>>(c.start.col, c.start.line, c.limit.col, c.limit.line, c.search,
                                                     c.replace);
    // The search options are not constructor arguments, so they have to be set before Execute
    // takes the operation.
    op->m_params.matchCase = c.matchCase;
    op->m_params.wholeWord = c.wholeWord;
    EXPECT_EQ(doc.Execute(std::move(op)), c.result != nullptr);
    EXPECT_EQ(doc.m_nError, c.error);
    EXPECT_EQ(Lines(doc), c.result ? c.result : before.c_str());
    // After a refusal this Undo must find nothing of the operation to take back, so the text still
    // equals before.
    doc.Undo();
    EXPECT_EQ(Lines(doc), before);
  }
}

TEST_F(OpsTest, ReplaceAllThatWouldOverflowALineChangesNothing) {
  WDoc doc;
  SetText(doc, u"ab\n" + std::u16string(1000, u'a') + u"b\nab");
  auto op = std::make_unique<CFindAndReplaceOp<W>>(0, 0, -1, -1, u"b", u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  EXPECT_FALSE(doc.Execute(std::move(op)));
  EXPECT_EQ(doc.m_nError, kErrLineTooLong);
  EXPECT_EQ(doc.LineText(0), u"ab");
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(OpsTest, ColumnDeleteSkipsShortLinesAndCountsTabs) {
  WDoc doc;
  SetText(doc, u"abcdefgh\nab\n\tcdefgh\nabcdefgh");
  ASSERT_TRUE(doc.Execute(std::make_unique<CColDeleteOp<W>>(4, 3, 0, 6, 3)));
  EXPECT_EQ(Lines(doc), "abcgh|ab|efgh|abcgh");  // a column inside a tab takes the tab
}

TEST_F(OpsTest, ColumnInsertGoesToOneDisplayColumn) {
  WDoc doc;
  SetText(doc, u"abcdef\n\tx\nab");
  ASSERT_TRUE(doc.Execute(std::make_unique<CColInsertOp<W>>(4, 5, 0, u"1\r\n2\r\n3\r\n4\r\n")));
  EXPECT_EQ(Lines(doc), "abcde1f|\tx2|ab   3|     4");
}

TEST_F(OpsTest, RefusedMoveGivesTheTextBack) {
  WDoc doc;
  SetText(doc, u"move me\n" + std::u16string(1020, u'x'));
  auto del = std::make_unique<CDeleteOp<W>>(0, 0, 7, 0);
  ASSERT_TRUE(del->Do(&doc));
  EXPECT_FALSE(doc.Execute(std::make_unique<CMoveOp<W>>(3, 1, u"move me", std::move(del))));
  EXPECT_EQ(doc.m_nError, kErrLineTooLong);
  EXPECT_EQ(doc.LineText(0), u"move me");
}

TEST_F(OpsTest, UndoingAnOverwriteAtTheEndRemovesTheCharacter) {
  WDoc doc;
  SetText(doc, u"ab");
  // There is no character at column 2 to overwrite, so c is appended, and its undo has to shorten
  // the line. The X over a does have an old character to put back.
  ASSERT_TRUE(doc.Execute(std::make_unique<CChInsertOp<W>>(2, 0, u'c', true)));
  ASSERT_TRUE(doc.Execute(std::make_unique<CChInsertOp<W>>(0, 0, u'X', true)));
  EXPECT_EQ(doc.LineText(0), u"Xbc");
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(doc.LineText(0), u"ab");
}

TEST_F(OpsTest, FailedListChangesNothing) {
  WDoc doc;
  SetText(doc, u"a\n" + std::u16string(1024, u'b'));
  auto list = std::make_unique<CSourceOpList<W>>();
  list->Add(std::make_unique<CInsertOp<W>>(0, 0, u"\t"));
  // This insertion takes a line of 1024 characters past the limit. The first one would fit on its
  // own, yet must leave no trace when the list is refused.
  list->Add(std::make_unique<CInsertOp<W>>(0, 1, u"\t"));
  EXPECT_FALSE(doc.Execute(std::move(list)));
  EXPECT_EQ(doc.LineText(0), u"a");
}

TEST_F(OpsTest, RecordsTellTheViewsWhatChanged) {
  WDoc doc;
  SetText(doc, u"ab\ncd");
  UpdateRecorder views;
  doc.AddView(&views);
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<int> flags;
    CSourcePos caret;
  };
  // The steps build on each other in one document: axb|cd, yxb|cd, axb|cd, axb|c|d, axb|cd, ad,
  // axb|cd. Adding or moving a step changes what the later ones start from.
  const Step steps[] = {
      {"character", [&] { doc.Execute(std::make_unique<CChInsertOp<W>>(1, 0, u'x', false)); }, {0x4A}, {2, 0}},
      {"overwrite", [&] { doc.Execute(std::make_unique<CChInsertOp<W>>(0, 0, u'y', true)); }, {0x0A}, {1, 0}},
      {"overwrite undone", [&] { doc.Undo(); }, {0x0A, 0x0B}, {0, 0}},
      {"line break", [&] { doc.Execute(std::make_unique<CChInsertOp<W>>(1, 1, u'\n', false)); }, {0x4B}, {0, 2}},
      {"line break undone", [&] { doc.Undo(); }, {0x8B}, {1, 1}},
      {"deletion", [&] { doc.Execute(std::make_unique<CDeleteOp<W>>(1, 0, 1, 1)); }, {0x80, 0x0B}, {1, 0}},
      {"deletion undone", [&] { doc.Undo(); }, {0x4B}, {1, 1}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    views.updates.clear();
    step.run();
    // Stops the test on a wrong count, since the loop and back() below rely on that many records
    // being there.
    ASSERT_EQ(views.updates.size(), step.flags.size());
    for (std::size_t i = 0; i < step.flags.size(); ++i) EXPECT_EQ(views.updates[i].flags, step.flags[i]);
    EXPECT_EQ(views.updates.back().caret, step.caret);
  }
}

}  // namespace
}  // namespace editor::test
