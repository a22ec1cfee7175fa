// Column blocks, the clipboard, and text dragged within and between documents.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "editor/clipboard_formats.h"
#include "view_fixture.h"

namespace editor::test {
namespace {

using ClipboardDragTest = ViewTest;

// The block covers display columns 1 to 4 of four lines. The short line gives only its b, and each
// row of the copied text ends with a CRLF, the last one too.
TEST_F(ClipboardDragTest, AltDragSelectsABlockThatDeleteCuts) {
  WView& v = Open(u"abcdef\nab\n\tcdefgh\nabcdefgh");
  Drag(v, Edge(v, {1, 0}), Edge(v, {4, 3}), Qt::AltModifier);
  ASSERT_TRUE(v.IsColumnSelection());
  // A column inside a tab takes the tab.
  EXPECT_EQ(v.GetColumnText(), u"bcd\r\nb\r\n\t\r\nbcd\r\n");
  Key(Qt::Key_Delete);
  EXPECT_EQ(Lines(), "aef|a|cdefgh|aefgh");
}

TEST_F(ClipboardDragTest, BlockCopyPastesAtOneDisplayColumn) {
  WView& v = Open(u"12345\nabcde\nxy\n\nlast line");
  Drag(v, Edge(v, {1, 0}), Edge(v, {3, 1}), Qt::AltModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime->hasFormat(kColTextMime));
  ASSERT_TRUE(mime->hasFormat(kColTextUnicodeMime));
  EXPECT_EQ(mime->data(kColTextMime), QByteArray("23\r\nbc\r\n"));
  v.MoveCaret(4, 2, false);
  Key(Qt::Key_V, Qt::ControlModifier);
  // The block goes in at display column 4 on both rows: xy is filled with two spaces and the empty
  // line with four. One undo takes the filling away with the text.
  EXPECT_EQ(Lines(), "12345|abcde|xy  23|    bc|last line");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "12345|abcde|xy||last line");
}

// Ordinary text carries no column format, so the paste flows into the line. It replaces the
// selected g, which turns gamma into betaamma, and a pasted newline splits the line at the caret.
TEST_F(ClipboardDragTest, TextCopiesAsTextAndPastesOverTheSelection) {
  WView& v = Open(u"alpha beta\ngamma");
  v.MoveCaret(6, 0, false);
  Key(Qt::Key_End, Qt::ShiftModifier);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("beta"));
  EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(kColTextMime));
  EXPECT_EQ(Lines(), "alpha |gamma");
  v.MoveCaret(0, 1, false);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "alpha |betaamma");
  QApplication::clipboard()->setText(QStringLiteral("1\n2"));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "alpha |beta1|2amma");
}

TEST_F(ClipboardDragTest, PastingWithNothingOnTheClipboardIsAClipboardError) {
  Open(u"x");
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith("Clipboard error: ")) << boxes()[0].text.toStdString();
}

// DropOn sets the target and the modifiers first, and DragSelection then starts the drag from a
// point inside the selection; the move tests below keep this order. The copied text ends up
// selected, four units from column 5.
TEST_F(ClipboardDragTest, CtrlDragCopies) {
  WView& v = Open(u"copy me\nhere:");
  v.SetSelection({0, 0}, {4, 0}, false);
  DropOn(&v, Edge(v, {5, 1}), Qt::ControlModifier);
  DragSelection(v, At(v, {1, 0}));
  EXPECT_EQ(Lines(), "copy me|here:copy");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{5, 1}));
  EXPECT_EQ(v.GetSelEnd(), (CSourcePos{9, 1}));
}

TEST_F(ClipboardDragTest, MoveToALaterLineLandsWhereTheDropCaretWasAndUndoesInOneStep) {
  WView& v = Open(u"one two\nthree\nfour");
  v.SetSelection({0, 0}, {4, 0}, false);
  DropOn(&v, Edge(v, {2, 2}), Qt::NoModifier);
  DragSelection(v, At(v, {1, 0}));
  EXPECT_EQ(Lines(), "two|three|foone ur");
  EXPECT_EQ(v.GetSelStart(), (CSourcePos{2, 2}));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "one two|three|four");
  EXPECT_FALSE(doc->CanUndo());
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "two|three|foone ur");
}

// Column 2 lies inside the selected 0 to 4, so the move changes nothing. A press and release at
// one spot then drops the selection.
TEST_F(ClipboardDragTest, DropOntoItsOwnSelectionDoesNothingAndAClickPlacesTheCaret) {
  WView& v = Open(u"stay here");
  v.SetSelection({0, 0}, {4, 0}, false);
  DropOn(&v, At(v, {2, 0}), Qt::NoModifier);
  DragSelection(v, At(v, {1, 0}));
  EXPECT_EQ(Lines(), "stay here");
  Press(v, At(v, {2, 0}));
  Release(v, At(v, {2, 0}));
  EXPECT_FALSE(v.HasSelection());
  EXPECT_EQ(v.GetCaret(), (CSourcePos{2, 0}));
}

TEST_F(ClipboardDragTest, MoveBetweenDocumentsTakesTheTextAcross) {
  WView& v = Open(u"from here");
  WView& other = OpenSecond(u"to:");
  v.SetSelection({5, 0}, {9, 0}, false);
  DropOn(&other, Edge(other, {3, 0}), Qt::NoModifier);
  DragSelection(v, At(v, {6, 0}));
  EXPECT_EQ(Lines(), "from ");
  EXPECT_EQ(Lines(*doc2), "to:here");
}

TEST_F(ClipboardDragTest, ColumnBlockMovesAsABlock) {
  WView& v = Open(u"ab12\ncd34\nef\ngh");
  v.SetSelection({2, 0}, {4, 1}, true);
  DropOn(&v, Edge(v, {1, 2}), Qt::NoModifier);
  DragSelection(v, At(v, {2, 0}));
  EXPECT_EQ(Lines(), "ab|cd|e12f|g34h");
  EXPECT_TRUE(v.IsColumnSelection());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Lines(), "ab12|cd34|ef|gh");
}

// The refused drop must leave the source text in place, or a move would lose it.
TEST_F(ClipboardDragTest, DropIntoAReadOnlyDocumentIsRefused) {
  WView& v = Open(u"text");
  WView& other = OpenSecond(u"locked");
  doc2->m_bReadOnly = true;
  v.SetSelection({0, 0}, {4, 0}, false);
  DropOn(&other, Edge(other, {0, 0}), Qt::NoModifier);
  DragSelection(v, At(v, {1, 0}));
  EXPECT_EQ(Lines(), "text");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Command failed. Document is read-only.");
}

}  // namespace
}  // namespace editor::test
