/*
 * Drives a real editor window over files in a temporary folder and checks what the user would
 * notice: marks, message boxes, saved bytes, painted colours and calls to the host. Most tests
 * write their files, call Open, send events or call the view, and then read the view, the
 * document, the host double or the disk. Message boxes are captured by the GUI test base, which
 * also supplies their answers.
 */
#include "program_edit_fixture.h"

#include <sys/stat.h>

#include <QMenu>
#include <algorithm>

#include "debugwinqt/token_colours.h"

#include "platform/debug.h"
#include "editor/font_list.h"
#include "editor/source_lex.h"
#include "wbscanner/scan_token.h"
#include "testing/file_size_limit.h"

namespace petest {
namespace {

TEST_F(ProgramEditTest, ErrorFileMarksLinesAndF4Wraps) {
  Write("loop.err", "loop.ks(12) Error: undefined\nloop.ks(3) Error: missing\nloop.ks(0) Error: whole file\n");
  ProgramEditView& v = Open(Write("loop.ks", Lines()));
  EXPECT_EQ(v.Marks().Lines(), (std::vector<std::uint16_t>{11, 2}));
  EXPECT_NE(v.GetLineTokenInfo(11), nullptr);
  EXPECT_EQ(v.GetLineTokenInfo(0), nullptr);
  // Opening alone puts the caret position in the status text, through InitialUpdate.
  EXPECT_EQ(host.position, QStringLiteral("Ln 1, Col 1"));
  Key(Qt::Key_F4);
  EXPECT_EQ(v.GetSelStart().line, 11);
  EXPECT_EQ(v.GetSelEnd().line, 12) << "the whole line selected";
  Key(Qt::Key_F4);
  EXPECT_EQ(v.GetSelStart().line, 2);
  Key(Qt::Key_F4);
  EXPECT_EQ(v.GetSelStart().line, 11) << "from the last error to the first";
}

TEST_F(ProgramEditTest, ErrorMarksStayOffOnceTheFixIsSaved) {
  Write("loop.err", "loop.ks(3) Error: missing\n");
  const std::string path = Write("loop.ks", Lines());
  ProgramEditView& v = Open(path);
  ASSERT_NE(v.GetLineTokenInfo(2), nullptr);
  v.MoveCaret(0, 2, true);
  // Typing goes through the view to the document, whose update notice hides the marks.
  Key(Qt::Key_A, QStringLiteral("a"));
  EXPECT_EQ(v.GetLineTokenInfo(2), nullptr);
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_FALSE(doc->IsModified());
  // Saving resets the modified flag, so only the edit remembered by the marks keeps the line plain
  // here.
  EXPECT_EQ(v.GetLineTokenInfo(2), nullptr) << "the saved fix is no longer the compiled text";
}

TEST_F(ProgramEditTest, ReadOnlyFileRefusesTyping) {
  const std::string path = Write("ro.ks", Lines());
  ::chmod(path.c_str(), 0444);
  ProgramEditView& v = Open(path);
  // The rest depends on the view having found the file read-only at opening.
  if (!v.ReadOnly()) GTEST_SKIP() << "running as a user who may write any file";
  Key(Qt::Key_Down);
  EXPECT_EQ(v.GetCaret().line, 1) << "navigation still works";
  // A key with printable text brings up the message; the arrow key before it did not, so exactly
  // one box is expected.
  Key(Qt::Key_A, QStringLiteral("a"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, QStringLiteral("The file is read only."));
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(ProgramEditTest, AnsiSaveWarnsBeforeLosingCharacters) {
  const std::string path = Write("ansi.ks", "name = \"abc\";\n");
  ProgramEditView& v = Open(path);
  ASSERT_FALSE(doc->Unicode());
  v.SetSelection({0, 0}, {0, 0}, false);
  // The accented letter is outside the range an ANSI file keeps. Inserting into the document
  // directly avoids any key handling, and the modified flag is set by hand.
  doc->InsertText(0, 0, u"caf\u00e9 ");
  doc->SetModified(true);
  answer_boxes(IDCANCEL);
  // Cancel has to make the save fail as well as leave the file alone, so that the caller knows the
  // text is still unsaved.
  EXPECT_FALSE(doc->OnSaveDocument(path));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith(QStringLiteral("The file \"") + QString::fromStdString(path)));
  EXPECT_EQ(Read(path), "name = \"abc\";\n") << "Cancel leaves the file";
  answer_boxes(IDOK);
  EXPECT_TRUE(doc->OnSaveDocument(path));
  // After OK the save goes ahead despite the warning; the test asks only that the file has
  // changed.
  EXPECT_NE(Read(path), "name = \"abc\";\n");
}

TEST_F(ProgramEditTest, SaveAfterSaveAsWritesTheNewFile) {
  const std::string path = Write("first.ks", "i = 1;\n");
  Open(path);
  const std::string second = (dir / "second.ks").string();
  ASSERT_TRUE(doc->SaveAs(second, true));
  // These two bytes are the UTF-16 little-endian byte order mark, so the new file was written as
  // Unicode.
  EXPECT_EQ(Read(second).substr(0, 2), "\xFF\xFE");
  doc->InsertText(0, 0, u"# ");
  doc->SetModified(true);
  // The path comes from the document, as it does in the view's own save before a build, so a
  // document still holding its first path would overwrite the first file.
  ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
  EXPECT_EQ(Read(path), "i = 1;\n") << "the first file stays";
  EXPECT_EQ(doc->GetPathName(), second);
}

TEST_F(ProgramEditTest, CommandsGoToTheBuildManager) {
  Write("loop.err", "loop.ks(5) Error: x\n");
  ProgramEditView& v = Open(Write("loop.ks", Lines()));
  EXPECT_EQ(v.CommandState(AppCommand::Debug).text, "D&ebug loop.ks");
  v.RunCommand(AppCommand::Compile);
  ASSERT_EQ(host.builds.size(), 1u);
  EXPECT_EQ(host.builds[0].second, "loop.ks");
  // The host double leaves the error file as it was, so the same line is read twice. One entry
  // proves that RunCommand cleared the list in between; otherwise it would be {4, 4}.
  EXPECT_EQ(v.Marks().Lines(), std::vector<std::uint16_t>{4}) << "cleared, then read again";
}

TEST_F(ProgramEditTest, WordsColourAsTheCompilerReadsThem) {
  Open(Write("words.ks", "$if while length lengthy endprogram Length\n"));
  editor::CSourceLex<char16_t>* lexer = doc->GetLexer();
  // Starts the lexer at the document's first line; each NextToken call then sets the start and
  // length of one token.
  lexer->BeginLineCore(doc.get(), 0);
  std::vector<std::pair<std::u16string, int>> words;
  int start = 0, len = 0;
  // Class 0 ends the line. White space is skipped so that the list below holds words only.
  while (int cls = lexer->NextToken(start, len))
    if (cls != static_cast<int>(wb::TokenClass::WhiteSpace))
      words.emplace_back(std::u16string(doc->LineText(0).substr(start, len)), cls);
  // "lengthy" shows that a known word is not matched as a prefix, and "Length" that case counts.
  const std::vector<std::pair<std::u16string, int>> expected = {
      {u"$if", static_cast<int>(wb::TokenClass::DollarKeyword)},
      {u"while", static_cast<int>(wb::TokenClass::Keyword)},
      {u"length", static_cast<int>(wb::TokenClass::Function)},
      {u"lengthy", static_cast<int>(wb::TokenClass::Indentifier)},
      {u"endprogram", static_cast<int>(wb::TokenClass::Keyword)},
      {u"Length", static_cast<int>(wb::TokenClass::Indentifier)},
  };
  EXPECT_EQ(words, expected);
}

// Whether text drawn in a line's first characters has a pixel close to the
// colour (glyph edges blend into the background).
bool Inked(ProgramEditView& v, int line, int columns, const QColor& colour) {
  const QImage image = v.viewport()->grab().toImage();
  // The two points span a rectangle from the start of the line to the given column at the top of
  // the next line.
  const QPoint from = v.PosToPoint({0, line}), to = v.PosToPoint({columns, line + 1});
  for (int y = from.y(); y < to.y(); ++y)
    for (int x = from.x(); x < to.x(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // The distance is the largest difference in any one channel. Against pure blue, a pixel of
      // (30, 30, 255) is 30 away and counts as ink; (60, 60, 255) is 60 away and does not.
      const int distance = std::max({std::abs(p.red() - colour.red()), std::abs(p.green() - colour.green()),
                                     std::abs(p.blue() - colour.blue())});
      if (distance < 40) return true;
    }
  return false;
}

TEST_F(ProgramEditTest, KeywordsAndCommentsArePaintedInTheirColours) {
  ProgramEditView& v = Open(Write("c.ks", "while\n# note\nplain\n"));
  const QColor keyword = ToQColor(host.colours[wb::TextKind::Keyword].fore);
  const QColor comment = ToQColor(host.colours[wb::TextKind::Comment].fore);
  // The column counts are the lengths of the texts: 5 for "while", 6 for "# note".
  EXPECT_TRUE(Inked(v, 0, 5, keyword));
  EXPECT_TRUE(Inked(v, 1, 6, comment));
  EXPECT_FALSE(Inked(v, 2, 5, keyword)) << "an identifier in the identifiers' colour";
}

TEST_F(ProgramEditTest, ContextMenuReachesSaveAsAndEditorOptions) {
  ProgramEditView& v = Open(Write("loop.ks", Lines()));
  auto menu = v.BuildContextMenu();
  // Looks an entry up by its exact text, with ampersand and shortcut, and gives null if there is
  // none.
  auto action = [&](const QString& text) -> QAction* {
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  ASSERT_NE(action("Save &As..."), nullptr);
  EXPECT_FALSE(action("&Save\tCtrl+S")->isEnabled()) << "nothing to save";
  EXPECT_FALSE(action("Next &Error\tF4")->isEnabled()) << "no error lines";
  EXPECT_TRUE(action("D&ebug loop.ks")->isEnabled());
  // Triggering the actions directly avoids opening the menu, whose exec would block the test.
  action("Save &As...")->trigger();
  action("&Editor Options...")->trigger();
  ASSERT_EQ(host.savesAs.size(), 1u);
  EXPECT_EQ(host.savesAs[0], doc.get());
  EXPECT_EQ(host.editorOptions, 1);
}

TEST_F(ProgramEditTest, MarginClicksToggleTheRunsBreakpoints) {
  const std::string path = Write("loop.ks", Lines());
  ProgramEditView& v = Open(path);
  const QPoint margin(2, v.PosToPoint({0, HostDouble::kBreakpointLine - 1}).y() + 2);
  QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, margin);
  ASSERT_EQ(host.toggles.size(), 1u);
  EXPECT_EQ(host.toggles[0], std::make_pair(path, HostDouble::kBreakpointLine)) << "lines counted from 1";
  EXPECT_EQ(v.GetCaret().line, 0) << "a margin click does not move the caret";
  // Column 3 is well to the right of the margin, so the base handler takes this click and moves
  // the caret.
  QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, v.PosToPoint({3, 2}) + QPoint(1, 2));
  EXPECT_EQ(host.toggles.size(), 1u) << "a click in the text is no toggle";
  EXPECT_EQ(v.GetCaret().line, 2);
}

TEST_F(ProgramEditTest, CtrlSSavesTheModifiedFile) {
  const std::string path = Write("s.ks", "i = 1;\n");
  Open(path);
  doc->InsertText(0, 0, u"# ");
  doc->SetModified(true);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
  QApplication::sendEvent(view.get(), &press);
  // Eight characters cover the inserted "# " and the statement, leaving out the line ending.
  EXPECT_EQ(Read(path).substr(0, 8), "# i = 1;");
  EXPECT_FALSE(doc->IsModified());
}

// A save the file-size limit cuts short is told to the user and leaves the
// file and the unsaved changes as they were.
TEST_F(ProgramEditTest, CtrlSOverTheFileSizeLimitIsReportedAndKeepsTheFile) {
  const std::string path = Write("s.ks", "i = 1;\n");
  Open(path);
  // The new text is longer than the limit set below, so the write cannot finish.
  doc->InsertText(0, 0, u"# a longer first line ");
  doc->SetModified(true);
  {
    // The limit belongs to this block, so it covers the save and not the checks that follow.
    qeltest::FileSizeLimit limit(4);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(view.get(), &press);
  }
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, QStringLiteral("File error."));
  EXPECT_EQ(Read(path), "i = 1;\n");
  // The text must still count as modified, or the user could close it believing it was saved.
  EXPECT_TRUE(doc->IsModified());
  std::size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++files;
  EXPECT_EQ(files, 1u) << "no temporary left beside the file";
}

TEST_F(ProgramEditTest, TheFontSizeSetsTheCellHeightAndABadSizeIsReported) {
  Open(Write("f.ks", "i = 1;\n"));
  editor::CSourceFontList fonts;
  fonts.Enumerate();
  ASSERT_FALSE(fonts.Families().isEmpty());
  wb::EditorSettings settings;
  // The name has to be found: with an unknown one the fallback size of 10 would replace the size 0
  // tried later, and no error would appear.
  settings.fontName = fonts.Families().front().toStdString();  // one the system has
  std::vector<int> heights;
  // Large first, then small: a cell height left over from the first font would show as no change.
  for (int size : {20, 6}) {
    settings.fontSize = size;
    view->ApplySettings(settings);
    heights.push_back(view->LineHeight());
  }
  EXPECT_LT(heights[1], heights[0]) << "a small font shrinks the cell";
  EXPECT_TRUE(boxes().empty());
  settings.fontSize = 0;
  view->ApplySettings(settings);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith("Cannot create screen font ")) << boxes()[0].text.toStdString();
  EXPECT_TRUE(boxes()[0].text.endsWith(" size 0.")) << boxes()[0].text.toStdString();
  // The failed setting still recalculates the layout, so an equal height shows that the fonts of
  // size 6 are in use.
  EXPECT_EQ(view->LineHeight(), heights[1]) << "the fonts stay as they were";
}

}  // namespace
}  // namespace petest
