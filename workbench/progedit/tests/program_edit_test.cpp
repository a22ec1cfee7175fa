#include "program_edit_fixture.h"

#include <sys/stat.h>

#include "platform/debug.h"

namespace petest {
namespace {

TEST_F(ProgramEditTest, ErrorFileMarksLinesAndF4Wraps) {
  Write("loop.err", "loop.ks(12) Error: undefined\nloop.ks(3) Error: missing\nloop.ks(0) Error: whole file\n");
  ProgramEditView& v = Open(Write("loop.ks", Lines()));
  EXPECT_EQ(v.Marks().Lines(), (std::vector<std::uint16_t>{11, 2}));
  EXPECT_NE(v.GetLineTokenInfo(11), nullptr);
  EXPECT_EQ(v.GetLineTokenInfo(0), nullptr);
  EXPECT_EQ(host.position, QStringLiteral("Ln 1, Col 1"));
  Key(Qt::Key_F4);
  EXPECT_EQ(v.GetSelStart().line, 11);
  EXPECT_EQ(v.GetSelEnd().line, 12) << "the whole line selected";
  Key(Qt::Key_F4);
  EXPECT_EQ(v.GetSelStart().line, 2);
  Key(Qt::Key_F4);
  EXPECT_EQ(v.GetSelStart().line, 11) << "from the last error to the first";
}

TEST_F(ProgramEditTest, ReadOnlyFileRefusesTyping) {
  const std::string path = Write("ro.ks", Lines());
  ::chmod(path.c_str(), 0444);
  ProgramEditView& v = Open(path);
  if (!v.ReadOnly()) GTEST_SKIP() << "running as a user who may write any file";
  Key(Qt::Key_Down);
  EXPECT_EQ(v.GetCaret().line, 1) << "navigation still works";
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
  doc->InsertText(0, 0, u"caf\u00e9 ");
  doc->SetModified(true);
  answer_boxes(IDCANCEL);
  EXPECT_FALSE(doc->OnSaveDocument(path));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith(QStringLiteral("The file \"") + QString::fromStdString(path)));
  EXPECT_EQ(Read(path), "name = \"abc\";\n") << "Cancel leaves the file";
  answer_boxes(IDOK);
  EXPECT_TRUE(doc->OnSaveDocument(path));
  EXPECT_NE(Read(path), "name = \"abc\";\n");
}

TEST_F(ProgramEditTest, SaveAfterSaveAsWritesTheNewFile) {
  const std::string path = Write("first.ks", "i = 1;\n");
  Open(path);
  const std::string second = (dir / "second.ks").string();
  ASSERT_TRUE(doc->SaveAs(second, true));
  EXPECT_EQ(Read(second).substr(0, 2), "\xFF\xFE");
  doc->InsertText(0, 0, u"# ");
  doc->SetModified(true);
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
  EXPECT_EQ(v.Marks().Lines(), std::vector<std::uint16_t>{4}) << "cleared, then read again";
}

}  // namespace
}  // namespace petest
