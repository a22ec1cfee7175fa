// The undo history: scripted edits undone to the start and redone, typed
// words undone a word at a time, the modified flag against the saved node,
// and the 256-operation limit.
#include <functional>

#include "editor_fixture.h"

namespace editor::test {
namespace {

using HistoryTest = EditorTest;
using Op = std::unique_ptr<CSourceOp<char16_t>>;
constexpr int kTab = 4;

// Seven lines, 0 to 6, mixing tabs, blanks and an empty line, with no break after the last.
const char16_t* const kStart =
    u"program main\n"
    u"\tint a = 1;   // one\n"
    u"  if (a) {\n"
    u"\t\tcall(a, a);\n"
    u"  }\n"
    u"\n"
    u"end";

template <class T, class... Args>
Op Make(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

using W = char16_t;

void Run(WDoc& doc, Op op) { EXPECT_TRUE(doc.Execute(std::move(op))) << "error " << doc.m_nError; }

struct Script {
  const char* name;
  std::function<void(WDoc&)> run;
};

// All lines go into one list operation, so a single undo takes the whole indent back.
Op Indent(const std::vector<int>& lines, std::u16string_view indent) {
  auto list = std::make_unique<CSourceOpList<W>>();
  for (int line : lines) list->Add(Make<CInsertOp<W>>(0, line, indent));
  return list;
}

Op Unindent(WDoc& doc, int first, int last) {
  auto list = std::make_unique<CSourceOpList<W>>();
  for (int line = first; line <= last; ++line) {
    const auto text = doc.LineText(line);
    // Empty lines and lines without a leading blank get no deletion. Each deletion stays on its
    // own line, so the positions, all read before the list runs, remain right while it runs.
    if (!text.empty() && (text[0] == u' ' || text[0] == u'\t')) list->Add(Make<CDeleteOp<W>>(0, line, 1, line));
  }
  return list;
}

// A move as a drop makes it: the source deletion runs first, then the
// insertion at the drop position, which owns the deletion.
Op Move(WDoc& doc, CSourcePos from, CSourcePos to, CSourcePos drop) {
  // The text has to be copied before the deletion takes it out of the document.
  const std::u16string text = doc.GetText(from.col, from.line, to.col, to.line);
  auto del = std::make_unique<CDeleteOp<W>>(from.col, from.line, to.col, to.line);
  EXPECT_TRUE(del->Do(&doc));
  // The drop position was given for the text before the deletion; this maps it to the text after
  // it. The finished deletion then passes to the move operation, so that undoing the move also
  // brings the source back.
  drop = TrackDeletion(drop, from, to);
  return Make<CMoveOp<W>>(drop.col, drop.line, text, std::move(del));
}

Op ColumnMove(WDoc& doc, CSourcePos from, CSourcePos to, CSourcePos drop) {
  std::u16string text;
  for (int line = from.line; line <= to.line; ++line) {
    const auto l = doc.LineText(line);
    // Lines shorter than the column range give what they have, down to an empty piece. Without the
    // clamp substr would throw for a line ending before the first column.
    const int c1 = std::min<int>(from.col, int(l.size())), c2 = std::min<int>(to.col, int(l.size()));
    text += std::u16string(l.substr(std::size_t(c1), std::size_t(c2 - c1))) + u"\r\n";
  }
  auto del = std::make_unique<CColDeleteOp<W>>(kTab, from.col, from.line, to.col, to.line);
  EXPECT_TRUE(del->Do(&doc));
  // The drop is used as given: the column deletion takes out no lines, and the script drops on a
  // line outside the range.
  return Make<CColMoveOp<W>>(kTab, drop.col, drop.line, text, std::move(del));
}

std::vector<Script> Scripts() {
  return {
      {"typing",
       [](WDoc& doc) {
         Run(doc, Make<CChInsertOp<W>>(3, 0, u'x', false));
         Run(doc, Make<CChInsertOp<W>>(4, 0, u'y', false));
         Run(doc, Make<CChInsertOp<W>>(5, 0, u'\n', false));
         Run(doc, Make<CChInsertOp<W>>(2, 2, u'Z', true));
         Run(doc, Make<CChInsertOp<W>>(20, 2, u'Q', true));  // overwriting at the end inserts
         Run(doc, Make<CChInsertOp<W>>(6, 7, u'!', false));  // past the end of the last line
         Run(doc, Make<CChInsertOp<W>>(0, 9, u'?', false));  // past the last line
       }},
      {"column delete",
       [](WDoc& doc) {
         Run(doc, Make<CColDeleteOp<W>>(kTab, 2, 1, 9, 4));
         // The corners are given in reverse, the end lying before the start.
         Run(doc, Make<CColDeleteOp<W>>(kTab, 3, 6, 0, 0));
       }},
      {"replace all",
       [](WDoc& doc) {
         // The replacement contains the search text, so a replace that searched its own output
         // again would never finish. The next ones shorten the text, add lines, and work on a
         // limited range.
         Run(doc, Make<CFindAndReplaceOp<W>>(0, 0, -1, -1, u"a", u"abc"));
         Run(doc, Make<CFindAndReplaceOp<W>>(0, 0, -1, -1, u"ab", u""));
         Run(doc, Make<CFindAndReplaceOp<W>>(0, 0, -1, -1, u"(", u"(\r\n"));
         Run(doc, Make<CFindAndReplaceOp<W>>(2, 1, 4, 3, u"c", u"CC"));
       }},
      {"drag move",
       [](WDoc& doc) {
         Run(doc, Move(doc, {1, 1}, {4, 1}, {10, 3}));  // to a later line
         Run(doc, Move(doc, {0, 2}, {2, 4}, {3, 0}));   // lines to an earlier place
       }},
      {"column move", [](WDoc& doc) { Run(doc, ColumnMove(doc, {0, 2}, {2, 4}, {1, 5})); }},
      {"indent and unindent",
       [](WDoc& doc) {
         Run(doc, Indent({0, 1, 2}, u"\t"));
         Run(doc, Indent({3, 4}, u"    "));
         Run(doc, Unindent(doc, 0, 6));
       }},
      {"deletions and replacing insertions",
       [](WDoc& doc) {
         Run(doc, Make<CDeleteOp<W>>(30, 1, 0, 2));  // from past a line's end
         Run(doc, Make<CDeleteOp<W>>(3, 5, 9, 6));   // to past the last line's end
         // The end position turns the insertion into a replacement of everything from (2, 0) to
         // (3, 2), which undo has to put back.
         auto replace = std::make_unique<CInsertOp<W>>(2, 0, u"NEW\r\nTEXT");
         replace->SetEndPos(3, 2);
         Run(doc, std::move(replace));
         Run(doc, Make<CColInsertOp<W>>(kTab, 1, 1, u"[1]\r\n[2]\r\n[3]"));
       }},
  };
}

TEST_F(HistoryTest, ScriptsUndoToTheStartAndRedoToTheEnd) {
  for (const Script& script : Scripts()) {
    SCOPED_TRACE(script.name);
    WDoc doc;
    SetText(doc, kStart);
    const std::string start = Lines(doc);
    script.run(doc);
    const std::string edited = Lines(doc);
    // Guards against a script that changes nothing, for which the undo and redo checks would pass
    // without proving anything.
    EXPECT_NE(edited, start);
    while (doc.CanUndo()) doc.Undo();
    EXPECT_EQ(Lines(doc), start);
    while (doc.CanRedo()) doc.Redo();
    EXPECT_EQ(Lines(doc), edited);
  }
}

// Punctuation: every character typed is a step of its own.
Op Typing(int col) { return std::make_unique<CChInsertOp<W>>(col, 0, u'+', false); }

// Types 'text' from (col, line) one character at a time, as the keys do.
void Type(WDoc& doc, int col, int line, std::u16string_view text, bool overwrite = false) {
  for (char16_t ch : text) {
    Run(doc, Make<CChInsertOp<W>>(col, line, ch, overwrite));
    if (ch == u'\n') col = 0, ++line;
    else ++col;
  }
}

// The document after each undo, down to the start.
std::vector<std::string> UndoSteps(WDoc& doc) {
  std::vector<std::string> steps;
  while (doc.CanUndo()) {
    doc.Undo();
    steps.push_back(Lines(doc));
  }
  return steps;
}

// Each case starts from an empty line above "abcd" and lists the text after every undo, newest
// edit first. Blanks belong to the step of what they follow: "total = 10;" is undone as ";", "10",
// "= " and "total ".
TEST_F(HistoryTest, TypedWordsUndoAWordAtATime) {
  struct Case {
    const char* name;
    std::function<void(WDoc&)> edit;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"a word with its blanks, punctuation and a number",
       [](WDoc& doc) { Type(doc, 0, 0, u"total = 10;"); },
       {"total = 10|abcd", "total = |abcd", "total |abcd", "|abcd"}},
      {"overwriting", [](WDoc& doc) { Type(doc, 0, 1, u"xy", true); }, {"|abcd"}},
      {"a line break ends the word", [](WDoc& doc) { Type(doc, 0, 0, u"ab\ncd"); },
       {"ab||abcd", "ab|abcd", "|abcd"}},
      {"the caret moved between",
       [](WDoc& doc) {
         Type(doc, 0, 0, u"ab");
         // Typing elsewhere makes a step of its own even though both pieces are plain letters.
         Type(doc, 3, 1, u"cd");
       },
       {"ab|abcd", "|abcd"}},
      {"insert, then overwrite",
       [](WDoc& doc) {
         Type(doc, 0, 1, u"x");
         // The second letter follows on directly; the change of mode alone separates the steps.
         Type(doc, 1, 1, u"y", true);
       },
       {"|xabcd", "|abcd"}},
      {"a character that pads the line starts a step",
       [](WDoc& doc) {
         Type(doc, 4, 1, u"z");
         // The line is 5 units long by now, so typing at column 6 first adds a blank. The blank,
         // the x and the y then go in one undo.
         Type(doc, 6, 1, u"xy");
       },
       {"|abcdz", "|abcd"}},
      {"typing on after an undo",
       [](WDoc& doc) {
         Type(doc, 0, 0, u"ab+");
         doc.Undo();
         // The "c" stands right behind "ab" and would continue the word, but the undo in between
         // makes it a step of its own.
         Type(doc, 2, 0, u"c");
       },
       {"ab|abcd", "|abcd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WDoc doc;
    SetText(doc, u"\nabcd");
    c.edit(doc);
    const std::string edited = Lines(doc);
    EXPECT_EQ(UndoSteps(doc), c.steps);
    while (doc.CanRedo()) doc.Redo();
    EXPECT_EQ(Lines(doc), edited);
  }
}

// "cd" continues the word "ab" without a gap. Joined to it, one undo would jump past the saved
// text, and the document could never return to its unmodified state.
TEST_F(HistoryTest, TypingAfterASaveStartsAStep) {
  const std::string path = WriteFile("w.txt", "");
  WDoc doc;
  ASSERT_TRUE(doc.Load(path));
  Type(doc, 0, 0, u"ab");
  ASSERT_TRUE(doc.Save(path));
  Type(doc, 2, 0, u"cd");
  doc.Undo();
  EXPECT_EQ(Lines(doc), "ab");
  EXPECT_FALSE(doc.IsModified()) << "back at the saved text";
}

TEST_F(HistoryTest, ModifiedFollowsTheSavedNode) {
  const std::string path = WriteFile("m.txt", "text");
  WDoc doc;
  ASSERT_TRUE(doc.Load(path));
  EXPECT_FALSE(doc.IsModified());
  doc.Execute(Typing(0));
  EXPECT_TRUE(doc.IsModified());
  ASSERT_TRUE(doc.Save(path));
  EXPECT_FALSE(doc.IsModified());
  doc.Execute(Typing(1));
  EXPECT_TRUE(doc.IsModified());
  // Modified means away from the saved node in either direction: undoing to it clears the flag,
  // undoing past it sets the flag again, and redo clears it once more.
  doc.Undo();
  EXPECT_FALSE(doc.IsModified());
  doc.Undo();
  EXPECT_TRUE(doc.IsModified());
  doc.Redo();
  EXPECT_FALSE(doc.IsModified());
  // A new edit below the saved node cuts it off for good.
  doc.Undo();
  doc.Execute(Typing(2));
  // Only one edit is left to undo; the further calls find nothing and must not make the document
  // look saved.
  for (int i = 0; i < 3; ++i) {
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
  }
  doc.Redo();
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(HistoryTest, TheLimitDropsTheOldestAndWithItTheSavedState) {
  for (bool savedAfterFirst : {true, false}) {
    SCOPED_TRACE(savedAfterFirst ? "saved after the first edit" : "saved at load");
    const std::string path = WriteFile("l.txt", "");
    WDoc doc;
    ASSERT_TRUE(doc.Load(path));
    doc.Execute(Typing(0));
    if (savedAfterFirst) {
      ASSERT_TRUE(doc.Save(path));
    }
    // With the first edit this makes exactly 256 operations, which all still fit, so undo reaches
    // the loaded text. That text is the saved one only when no save followed the first edit.
    for (int i = 1; i < 256; ++i) doc.Execute(Typing(i));
    int undos = 0;
    while (doc.CanUndo()) doc.Undo(), ++undos;
    EXPECT_EQ(undos, 256);
    EXPECT_EQ(doc.IsModified(), savedAfterFirst);
    while (doc.CanRedo()) doc.Redo();

    // One more operation pushes out the oldest, so 256 undos now leave that first character in
    // place. When the save came right after it, the last undo even returns to the saved text, yet
    // the document still counts as modified, because the saved node was dropped along with the
    // edit.
    doc.Execute(Typing(256));  // the 257th
    undos = 0;
    while (doc.CanUndo()) {
      doc.Undo(), ++undos;
      EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_EQ(undos, 256);
    EXPECT_EQ(doc.GetLineLength(0), 1);  // the first edit stays
    while (doc.CanRedo()) {
      doc.Redo();
      EXPECT_TRUE(doc.IsModified());
    }
  }
}

// The edit is still carried out and sets the modified flag; only the way back is missing.
TEST_F(HistoryTest, DisabledHistoryKeepsNothing) {
  WDoc doc;
  doc.m_bUndoEnabled = false;
  EXPECT_TRUE(doc.Execute(Typing(0)));
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_TRUE(doc.IsModified());
}

}  // namespace
}  // namespace editor::test
