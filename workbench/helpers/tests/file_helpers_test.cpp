/*
 * Exercises the version test, the write-bit test and the copy functions on real files in a
 * temporary folder for each test. Message boxes are recorded in boxes_ instead of shown, so the
 * tests can check both that success is silent and that a failure reports once.
 */
#include <sys/stat.h>

#include "test_support.h"
#include "wbhelpers/file_copy.h"
#include "wbhelpers/project_files.h"
#include "wbhelpers/text_lines.h"

namespace wbtest {

// Outside the unnamed namespace because test_support.h declares it for other tests too. It builds
// its bytes with the same writer the helpers library provides.
std::string Utf16File(std::initializer_list<const char*> lines) {
  wb::TextLineWriter out;
  for (const char* line : lines) out.WriteLine(line);
  return out.bytes();
}

namespace {

using FileHelpers = Workspace;

TEST_F(FileHelpers, OldProjectByItsFirstVersionLine) {
  struct Case {
    std::string bytes;
    bool old;
  };
  // Versions 106 and 107 sit on either side of the current-version limit. The third case is 8-bit
  // text in which 99 decides and the later 200 is ignored.
  for (const Case& c : {Case{Utf16File({"strFileVersion=106", "-endobj-"}), true},
                        Case{Utf16File({"strFileVersion=107"}), false},
                        Case{"szProjectBaseName=x\r\nstrFileVersion=99\r\nstrFileVersion=200\r\n", true},
                        Case{Utf16File({"szProjectBaseName=x", "-endobj-"}), false},
                        Case{"strFileVersion=100", false}}) {  // no line end: never read
    Write("p.gkp", c.bytes);
    EXPECT_EQ(wb::IsOldProject(Path("p.gkp")), c.old) << c.bytes;
  }
  EXPECT_FALSE(wb::IsOldProject(Path("none.gkp")));
  Write("p.gkp", Utf16File({"strFileVersion=106"}));
  EXPECT_TRUE(wb::IsOldProject(Path("P.GKP")));  // found without regard to case
}

TEST_F(FileHelpers, ReadOnlyIsNoWriteBit) {
  Write("f", "x");
  EXPECT_FALSE(wb::IsFileReadOnly(Path("f")));
  // 0444 leaves read permission for everybody and clears all three write bits.
  chmod(Path("f").c_str(), 0444);
  EXPECT_TRUE(wb::IsFileReadOnly(Path("f")));
  EXPECT_FALSE(wb::IsFileReadOnly(Path("missing")));
}

TEST_F(FileHelpers, CopyOneFileKeepsAnExistingDestination) {
  Write("src/a.txt", "new");
  Write("dst/a.txt", "old");
  EXPECT_TRUE(wb::CopyOneFile("a.txt", Path("src"), Path("dst")));
  EXPECT_EQ(Read("dst/a.txt"), "old");
  Write("src/b.txt", "b");
  EXPECT_TRUE(wb::CopyOneFile("B.TXT", Path("SRC"), Path("dst")));  // source found without regard to case
  EXPECT_EQ(Read("dst/B.TXT"), "b");  // named as asked
  // Checked before the failing copy, so the single box counted afterwards must come from that
  // copy.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(wb::CopyOneFile("c.txt", Path("src"), Path("dst")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Error 2 (0x2) 'Win32:ERROR_FILE_NOT_FOUND' occurred while attempting to access source file'" +
                           Path("src/c.txt") + "'");
}

TEST_F(FileHelpers, CopyDirectoryFilesCopiesFilesNotFolders) {
  Write("Prompts/one.vox", "1");
  Write("Prompts/two.vox", "2");
  Write("Prompts/sub/three.vox", "3");
  // The folder "copy" does not exist beforehand, so this call also covers creating the
  // destination.
  EXPECT_TRUE(wb::CopyDirectoryFiles(Path("Prompts"), Path("copy")));
  EXPECT_EQ(Read("copy/one.vox"), "1");
  EXPECT_EQ(Read("copy/two.vox"), "2");
  EXPECT_FALSE(std::filesystem::exists(Path("copy/sub")));
  // The source is checked first, so the call fails before it looks at "x", and with one box.
  EXPECT_FALSE(wb::CopyDirectoryFiles(Path("nothing"), Path("x")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("occurred while accessing directory"), std::string::npos);
}

}  // namespace
}  // namespace wbtest
