// The window's caret, keys, mouse, indentation and error boxes.
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "editor/find_dialog.h"
#include "editor/font_list.h"
#include "editor/token_info.h"
#include "view_fixture.h"

namespace editor::test {
namespace {

using ViewKeysTest = ViewTest;

// With tabs four columns wide, the tab at text column 2 fills display columns 2 and 3, and "c" at
// text column 3 shows at display column 4. Row 0 is six columns wide, so display column 9 is three
// beyond its five characters: 8. Up and Down from display column 3 fall inside the tab and land on
// its own column, 2.
TEST_F(ViewKeysTest, TabFillsItsDisplayColumnsAndUpDownLandOnIt) {
  WView& v = Open(u"ab\tcd\nabcdef\nab\tcd");
  EXPECT_EQ(v.DisplayCol(2, 0), 2);
  EXPECT_EQ(v.DisplayCol(3, 0), 4);
  EXPECT_EQ(v.TextCol(2, 0), 2);
  EXPECT_EQ(v.TextCol(3, 0), 2);
  EXPECT_EQ(v.TextCol(9, 0), 5 + 3);  // past the end: the length plus the columns beyond
  v.MoveCaret(3, 1, false);
  Key(Qt::Key_Up);
  EXPECT_EQ(v.GetCaret(), (CSourcePos{2, 0}));
  v.MoveCaret(3, 1, false);
  Key(Qt::Key_Down);
  EXPECT_EQ(v.GetCaret(), (CSourcePos{2, 2}));
}

TEST_F(ViewKeysTest, TypingInVirtualSpacePadsBlanks) {
  WView& v = Open(u"abc\nxyz");
  v.MoveCaret(3, 0, false);
  // The caret walks three columns past the end of "abc". Typing fills columns 3 to 5 with blanks
  // before the Q, and a single undo takes back both.
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(v.GetCaret(), (CSourcePos{6, 0}));
  Type("Q");
  EXPECT_EQ(Lines(), "abc   Q|xyz");
  EXPECT_EQ(v.GetCaret(), (CSourcePos{7, 0}));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "abc|xyz");
}

TEST_F(ViewKeysTest, NavigationKeys) {
  WView& v = Open(u"one two  three\n  four");
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
    CSourcePos caret;
  };
  // Each step starts from the caret the one before it left, so the order matters. Row 0 has 14
  // characters. Ctrl+Right from its end skips the next row's indent to column 2, Left at the
  // document's start stays put, and Left at the start of row 1 goes to the end of row 0.
  const Step steps[] = {
      {Qt::Key_End, Qt::NoModifier, {14, 0}},       {Qt::Key_Home, Qt::NoModifier, {0, 0}},
      {Qt::Key_Right, Qt::ControlModifier, {4, 0}}, {Qt::Key_Right, Qt::ControlModifier, {9, 0}},
      {Qt::Key_Left, Qt::ControlModifier, {4, 0}},  {Qt::Key_End, Qt::NoModifier, {14, 0}},
      {Qt::Key_Right, Qt::ControlModifier, {2, 1}}, {Qt::Key_Left, Qt::NoModifier, {1, 1}},
      {Qt::Key_Home, Qt::ControlModifier, {0, 0}},  {Qt::Key_Left, Qt::NoModifier, {0, 0}},
      {Qt::Key_End, Qt::ControlModifier, {6, 1}},   {Qt::Key_Home, Qt::NoModifier, {0, 1}},
      {Qt::Key_Left, Qt::NoModifier, {14, 0}},
  };
  for (const Step& step : steps) {
    Key(step.key, step.modifiers);
    EXPECT_EQ(v.GetCaret(), step.caret) << "key " << std::hex << step.key;
  }
  Key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_TRUE(v.HasSelection());
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{0, 0}));
  EXPECT_EQ(v.GetSelEnd(), (CSourcePos{14, 0}));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(v.HasSelection());
}

TEST_F(ViewKeysTest, ShiftTabTakesOneUnitOnlyFromLinesStartingWithABlank) {
  WView& v = Open(u" a\nb\n\tc\n  d\ne");
  v.MoveCaret(0, 0, false);
  // Four rows down from row 0 the selection ends at column 0 of row 4, so "e" is not part of the
  // block and Tab leaves it alone.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  // The unit is one blank or one tab: "  d" keeps a blank, and "b" has nothing to lose.
  EXPECT_EQ(Lines(), "a|b|c| d|e");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{0, 0}));
  EXPECT_EQ(v.GetSelEnd(), (CSourcePos{0, 4}));
  Key(Qt::Key_Tab);
  EXPECT_EQ(Lines(), "\ta|\tb|\tc|\t d|e");
  // Indenting and unindenting are one undo step each, however many rows they change.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), " a|b|\tc|  d|e");
}

TEST_F(ViewKeysTest, AutoIndentAfterTwoTabsWithBlankTabsInsertsEightBlanks) {
  CSourceView<char16_t>::SetOption(kOptAutoIndent | kOptTabBlanks, true);
  WView& v = Open(u"\t\tx");
  v.MoveCaret(3, 0, false);
  Key(Qt::Key_Return);
  // Two tabs reach column 8, so the new row gets eight blanks, while the row above keeps its tabs.
  // The next Tab adds four more.
  EXPECT_EQ(Lines(), "\t\tx|        ");
  EXPECT_EQ(v.GetCaret(), (CSourcePos{8, 1}));
  Key(Qt::Key_Tab);
  EXPECT_EQ(doc->LineText(1), u"            ");
}

TEST_F(ViewKeysTest, DeleteBackspaceAndOverwrite) {
  WView& v = Open(u"abc\ndef");
  v.MoveCaret(3, 0, false);
  Key(Qt::Key_Delete);  // joins the next line
  EXPECT_EQ(Lines(), "abcdef");
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Lines(), "abdef");
  Key(Qt::Key_Insert);
  Type("XYZW");
  // Overwriting from column 2 replaces "def" with "XYZ"; the W finds nothing left to replace and
  // extends the line.
  EXPECT_EQ(Lines(), "abXYZW");
  // Insert is a toggle, so this returns to inserting before the selection of "ab" is typed over.
  Key(Qt::Key_Insert);
  v.MoveCaret(0, 0, false);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Type("-");
  EXPECT_EQ(Lines(), "-XYZW");
  EXPECT_FALSE(v.HasSelection());
}

TEST_F(ViewKeysTest, RefusedEditsShowTheirMessages) {
  // The line is already at the limit, so one more character is refused.
  WView& v = Open(std::u16string(1024, u'a'));
  v.MoveCaret(2, 0, false);
  Type("b");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Command failed. Maximum line length of 1024 exceeded.");
  EXPECT_EQ(boxes()[0].type, unsigned(MB_OK | MB_ICONERROR));
  // The line is still full, yet the read-only message is the one expected: that check comes before
  // the length.
  doc->m_bReadOnly = true;
  Type("b");
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1].text, "Command failed. Document is read-only.");
  Key(Qt::Key_X, Qt::ControlModifier);  // nothing selected to cut
  EXPECT_TRUE(boxes().back().text.startsWith("Clipboard error: ")) << boxes().back().text.toStdString();
}

TEST_F(ViewKeysTest, MarginClicksSelectLinesAndDoubleClickClears) {
  CSourceView<char16_t>::SetOption(kOptMargin, true);
  WView& v = Open(u"one\ntwo words\nthree");
  // An x of 2 lies in the margin, and the y comes from row 1's text. The selection runs to the
  // start of row 2, so it includes the line break.
  Press(v, {2, At(v, {0, 1}).y()});
  Release(v, {2, At(v, {0, 1}).y()});
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{0, 1}));
  EXPECT_EQ(v.GetSelEnd(), (CSourcePos{0, 2}));
  DoubleClick(v, {2, At(v, {0, 1}).y()});
  EXPECT_FALSE(v.HasSelection());
  // Column 5 is inside "words", which spans columns 4 to 9.
  DoubleClick(v, At(v, {5, 1}));
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{4, 1}));
  EXPECT_EQ(v.GetSelEnd(), (CSourcePos{9, 1}));
}

TEST_F(ViewKeysTest, WheelScrollsThreeLinesPerNotch) {
  std::u16string text;
  for (int i = 0; i < 100; ++i) text += u"line\n";
  WView& v = Open(text);
  auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(10, 10), QPointF(v.viewport()->mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.viewport(), &event);
  };
  wheel(-120);
  EXPECT_EQ(v.GetScrollPos().line, 3);
  // Half a notch moves nothing but is remembered: the second -60 completes the notch and scrolls
  // from 3 to 6. The last turn is two notches up, six lines back to the top.
  wheel(-60);
  EXPECT_EQ(v.GetScrollPos().line, 3);
  wheel(-60);
  EXPECT_EQ(v.GetScrollPos().line, 6);
  wheel(240);
  EXPECT_EQ(v.GetScrollPos().line, 0);
}

TEST_F(ViewKeysTest, CaretStaysVisibleWhenMovingPastTheWindow) {
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"line " + std::u16string(200, u'x') + u"\n";
  WView& v = Open(text, {400, 200});
  // The lines are 205 characters long, so column 120 or 150 is real text, and both it and row 120
  // or 150 lie outside the small window until the view scrolls. Home then brings back the column,
  // and Ctrl+Home the row as well.
  v.MoveCaret(150, 120, false);
  const QPoint at = v.PosToPoint(v.GetCaret());
  EXPECT_TRUE(v.viewport()->rect().contains(at)) << at.x() << "," << at.y();
  Key(Qt::Key_Home);
  EXPECT_EQ(v.GetScrollPos().col, 0);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v.GetScrollPos(), (CSourcePos{0, 0}));
}

// Typing, a column delete, replace-all, a drag move, indenting and
// unindenting, all undone to the start and redone.
TEST_F(ViewKeysTest, EditsThroughTheWindowUndoToTheStartAndRedo) {
  const char16_t* start = u"alpha\n\tbeta gamma\n  delta\nepsilon zeta\neta\ntheta";
  WView& v = Open(start);
  const std::string original = Lines();
  v.MoveCaret(3, 0, false);
  Type("xy");
  Key(Qt::Key_Return);
  Type("z");
  Drag(v, Edge(v, {1, 2}), Edge(v, {3, 4}), Qt::AltModifier);
  Key(Qt::Key_Delete);
  v.OpenFindDialog(false);
  FindState().dialog->findChild<QLineEdit*>("findWhat")->setText(QStringLiteral("a"));
  FindState().dialog->findChild<QLineEdit*>("replaceWith")->setText(QStringLiteral("AA"));
  for (QPushButton* button : FindState().dialog->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Replace &All")) button->click();
  FindState().dialog->close();
  v.SetSelection({0, 0}, {2, 0}, false);
  // The runner must be in place before the drag, which starts during the mouse move; the press
  // must also land inside the selection just set.
  DropOn(&v, Edge(v, {1, 5}), Qt::NoModifier);
  DragSelection(v, At(v, {1, 0}));
  v.SetSelection({0, 1}, {0, 4}, false);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  const std::string edited = Lines();
  EXPECT_NE(edited, original);
  // The text after << is evaluated when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
  // A key that undid nothing would leave these loops for ever: they stop
  // well past the steps there are.
  constexpr int kMostSteps = 100;
  int steps = 0;
  for (; doc->CanUndo() && steps < kMostSteps; ++steps) Key(Qt::Key_Z, Qt::ControlModifier);
  // The nine are "xy", Return, "z", the column delete, the replace-all, the drag move, the indent
  // and the two unindents.
  EXPECT_EQ(steps, 9) << "the typed xy is one step";
  EXPECT_EQ(Lines(), original);
  EXPECT_FALSE(doc->IsModified());
  for (int redone = 0; doc->CanRedo() && redone < kMostSteps; ++redone) Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Lines(), edited);
}

TEST_F(ViewKeysTest, AnotherViewOfTheDocumentKeepsItsSelectionOnItsText) {
  WView& v = Open(u"one\ntwo\nthree four");
  WView other;
  other.SetDocument(doc.get());
  other.resize(400, 200);
  other.SetSelection({6, 2}, {10, 2}, false);
  v.MoveCaret(0, 0, false);
  Type("x");
  Key(Qt::Key_Return);
  // The new row above moves the selection from row 2 to row 3 with its columns unchanged.
  EXPECT_EQ(other.GetSelStart(), (CSourcePos{6, 3}));
  EXPECT_EQ(other.GetSelEnd(), (CSourcePos{10, 3}));
  v.MoveCaret(0, 3, false);
  Type("ab");
  // Two characters typed before it shift the selection from 6..10 to 8..12. Deleting 7..11 then
  // clips its start to 7 and pulls its end back by four to 8.
  EXPECT_EQ(other.GetSelStart(), (CSourcePos{8, 3}));
  v.SetSelection({7, 3}, {11, 3}, false);
  Key(Qt::Key_Delete);  // takes the selection's first units away
  EXPECT_EQ(other.GetSelStart(), (CSourcePos{7, 3}));
  EXPECT_EQ(other.GetSelEnd(), (CSourcePos{8, 3}));
  EXPECT_EQ(v.GetCaret(), (CSourcePos{7, 3}));
}

// A view that marks one line red on white, as an error line.
class ErrorLineView : public WView {
 public:
  ErrorLineView() {
    m_error.SetColour(kScreenText, Rgb(255, 0, 0), true, kTokScreenText);
    m_error.SetColour(kScreenBack, Rgb(255, 255, 255), true, kTokScreenBack);
  }
  // Null leaves a row to the ordinary token colours.
  CSourceTokenInfo* GetLineTokenInfo(int line) override { return line == 1 ? &m_error : nullptr; }

 private:
  CDefaultTokenInfo m_error;
};

TEST_F(ViewKeysTest, ALineOfItsOwnColoursOverridesTheTokens) {
  doc = std::make_unique<WDoc>();
  Fill(*doc, u"MMMM\nMMMM\nMMMM");
  ErrorLineView lines;
  lines.SetDocument(doc.get());
  lines.resize(300, 200);
  const QImage picture = lines.viewport()->grab().toImage();
  // Counts clearly red pixels in the first 40 columns of a row. White fails on green and blue,
  // black on red, and the loose limits let softened glyph edges count.
  auto reddest = [&](int line) {
    int red = 0;
    for (int y = line * lines.PosToPoint({0, 1}).y(); y < (line + 1) * lines.PosToPoint({0, 1}).y(); ++y)
      for (int x = 0; x < 40; ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
      }
    return red;
  };
  EXPECT_EQ(reddest(0), 0);
  EXPECT_GT(reddest(1), 10);
  EXPECT_EQ(reddest(2), 0);
}

TEST_F(ViewKeysTest, InputMethodTextIsTyped) {
  WView& v = Open(u"");
  QInputMethodEvent event(QString(), {});
  event.setCommitString(QString::fromUtf8("\u00e9t\u00e9"));
  // The text arrives as a commit string with no key events, so it takes a path of its own into the
  // document.
  QApplication::sendEvent(&v, &event);
  EXPECT_EQ(doc->LineText(0), u"\u00e9t\u00e9");
}

TEST_F(ViewKeysTest, FixedPitchFontsAreListed) {
  CSourceFontList fonts;
  fonts.Enumerate();
  ASSERT_FALSE(fonts.IsEmpty());
  QString family;
  // A part of a name is enough to find a family, and the full name comes back through the pointer.
  EXPECT_TRUE(fonts.Find(QStringLiteral("Mono"), &family));
  EXPECT_TRUE(family.contains(QStringLiteral("Mono")));
  EXPECT_FALSE(fonts.Find(QStringLiteral("No Such Font"), &family));
}

TEST_F(ViewKeysTest, EightBitDocumentTypesBytesOfTheCodePage) {
  // The document is declared before the view, so it is destroyed after it.
  CSourceDocTemplMfc<char> narrow;
  CSourceViewMfc<char> v;
  v.SetDocument(&narrow);
  v.resize(400, 200);
  v.show();
  v.activateWindow();
  v.setFocus();
  std::vector<std::string> status;
  SetCaretStatusHook([&](const std::string& text) { status.push_back(text); });
  TypeInto(&v, QString::fromUtf8("caf\u00e9"));
  // The hook refers to the local status list, so it is removed before that list goes out of scope.
  SetCaretStatusHook(nullptr);
  // The accented letter is stored as one byte, not as UTF-8's two: the line is four bytes long and
  // the caret reads column 5, counted from one.
  EXPECT_EQ(std::string(narrow.LineText(0)), "caf\xE9");
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "Ln 1 Col 5");
  TypeInto(&v, QString::fromUtf8("\u4e2d"));  // no byte for it: nothing typed
  EXPECT_EQ(narrow.GetLineLength(0), 4);
  narrow.SetLineText(0, std::string(1024, 'a'));
  TypeInto(&v, QStringLiteral("b"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Command failed. Maximum line length exceeded.");
}

}  // namespace
}  // namespace editor::test
