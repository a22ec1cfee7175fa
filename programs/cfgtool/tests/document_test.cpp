/*
 * Exercises SettingsDocument on real files in a temporary folder, from creating and opening to
 * saving and cleaning up. The setters write to the working copy of the open document, so the tests
 * compare the bytes of the file, the bytes of the copy and the values in the settings table.
 * Message boxes are collected by the test base and checked through boxes().
 */
#include <sys/stat.h>

#include <fstream>

#include "platform/debug.h"
#include "qeltest/gui.h"
#include "settings/settings.h"
#include "settings_document.h"
#include "temp_dir.h"
#include "testing/file_size_limit.h"

namespace cfgtool {
namespace {

using Document = qeltest::GuiTest;

TEST_F(Document, NewFileHoldsTheHeaderAndTheSettersWriteAfterIt) {
  TempDir dir;
  std::ofstream(dir.File("Untitled0.pym")) << "";
  std::ofstream(dir.File("Untitled1.pym")) << "";
  SettingsDocument doc;
  ASSERT_TRUE(doc.New(dir.path));
  // Untitled0 and Untitled1 are taken, so the first free number is 2.
  EXPECT_EQ(doc.path(), dir.File("Untitled2.pym"));
  const std::string header = NewFileHeader();
  // 31 units of two bytes make 62 bytes: 30 characters and the zero unit.
  EXPECT_EQ(header.size(), 2 * 31u);
  // The length is given because the text holds zero bytes; without it the string would end after
  // ";".
  EXPECT_EQ(header.substr(0, 6), std::string(";\0 \0F\0", 6));
  EXPECT_EQ(header.substr(header.size() - 4), std::string("g\0\0\0", 4));
  EXPECT_EQ(Bytes(doc.path()), header);
  // The first "/KFE" is also the last slash, so the file name itself begins with KFE.
  EXPECT_EQ(doc.workingCopy().find("/KFE"), doc.workingCopy().rfind('/'));
  EXPECT_EQ(doc.Caption(), "QEL Config - [" + doc.path() + "]");

  ASSERT_TRUE(setting_set_int(setting_row::Task_MaxCount, 77));
  EXPECT_EQ(Bytes(doc.path()), header) << "the file changes only on Save";
  doc.SetModified();
  EXPECT_EQ(doc.Caption(), "QEL Config - [" + doc.path() + " *]");
  ASSERT_TRUE(doc.Save());
  EXPECT_FALSE(doc.modified());
  std::string saved = Bytes(doc.path());
  EXPECT_EQ(saved.substr(0, header.size()), header);
  // Loading the saved file again makes the next check read the value from the file, not from what
  // the setter left in the table.
  ASSERT_TRUE(settings_load(doc.path(), [](const std::string& m) { ADD_FAILURE() << m; }));
  EXPECT_EQ(setting_int(setting_row::Task_MaxCount), 77);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Document, MissingFileIsCreatedOnlyWhenTheUserAgrees) {
  TempDir dir;
  std::string path = dir.File("Sales.pym");
  SettingsDocument doc;
  std::string asked;
  // The answer is No, so Open must fail, leave no document open and show one box with the reason.
  EXPECT_FALSE(doc.Open(path, [&](const std::string& q) { asked = q; return false; }));
  EXPECT_EQ(asked, "File \"" + path + "\" not found.  Would you like to create a new file?");
  EXPECT_FALSE(doc.isOpen());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.indexOf("not found (GetLastError=0x2)"), -1) << boxes()[0].text.toStdString();
  EXPECT_EQ(boxes()[0].caption, "cfgtool");

  ASSERT_TRUE(doc.Open(path, [](const std::string&) { return true; }));
  EXPECT_EQ(Bytes(path), NewFileHeader());
  EXPECT_EQ(setting_int(setting_row::Task_MaxCount), setting_default_int(setting_row::Task_MaxCount));
}

TEST_F(Document, SaveOverReadOnlyFileKeepsTheChangeAndTheFile) {
  TempDir dir;
  SettingsDocument doc;
  ASSERT_TRUE(doc.New(dir.path));
  ASSERT_TRUE(setting_set_int(setting_row::Task_MaxCount, 5));
  doc.SetModified();
  ASSERT_EQ(::chmod(doc.path().c_str(), 0444), 0);
  EXPECT_FALSE(doc.Save());
  EXPECT_TRUE(doc.modified());
  // The value 5 is in the working copy only; the file still holds just the header.
  EXPECT_EQ(Bytes(doc.path()), NewFileHeader());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Permission denied");
  ASSERT_EQ(::chmod(doc.path().c_str(), 0644), 0);
  EXPECT_TRUE(doc.Save()) << "the working copy is still there";
}

// A value the working copy could not take is told, and the table shows
// again what the copy holds: a Save never reports a value it does not write.
TEST_F(Document, ValueTheWorkingCopyCannotTakeIsToldAndNotKept) {
  TempDir dir;
  SettingsDocument doc;
  ASSERT_TRUE(doc.New(dir.path));
  ASSERT_TRUE(setting_set_int(setting_row::Task_MaxCount, 5));
  EXPECT_TRUE(doc.PageWritten());
  {
    // The limit is the present size of the copy, so eight digits in place of one cannot fit. It
    // ends with the block, before the later steps need to write again.
    qeltest::FileSizeLimit limit(Bytes(doc.workingCopy()).size());
    EXPECT_FALSE(setting_set_int(setting_row::Task_MaxCount, 77777777));
    EXPECT_FALSE(doc.PageWritten());
  }
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "File too large");
  // PageWritten has read the table back from the copy, which still holds 5.
  EXPECT_EQ(setting_int(setting_row::Task_MaxCount), 5);
  EXPECT_TRUE(doc.PageWritten()) << "told once";
  ASSERT_TRUE(doc.Save());
  ASSERT_TRUE(settings_load(doc.path(), [](const std::string& m) { ADD_FAILURE() << m; }));
  EXPECT_EQ(setting_int(setting_row::Task_MaxCount), 5);
}

TEST_F(Document, WorkingCopyGoesWithTheDocument) {
  TempDir dir;
  std::string working;
  {
    // The inner block ends the document's life; the name is copied out first because the
    // document's own string goes with it.
    SettingsDocument doc;
    ASSERT_TRUE(doc.New(dir.path));
    working = doc.workingCopy();
    EXPECT_EQ(::access(working.c_str(), F_OK), 0);
  }
  EXPECT_NE(::access(working.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace cfgtool
