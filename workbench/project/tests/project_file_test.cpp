/*
 * Checks reading and writing of the project file format, first on byte strings and then through a
 * document that opens files on disk. Project builds test data from header lines and entries, and
 * kCurrent is the well-formed sample that several tests cut or alter. The bytes are UTF-16LE with
 * a two-byte mark in front and CR LF line ends, so offsets count two bytes a character. The
 * ProjectOpen tests also compare the messages shown, with answer_ set beforehand as the reply to
 * the conversion question.
 */
#include <sys/stat.h>

#include "../../helpers/tests/test_support.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/project_files.h"
#include "wbproject/project_doc.h"
#include "wbproject/project_file.h"

namespace wbtest {
namespace {

// Joins header lines, a separator, the entries and a fixed tail of pages into file bytes. Nothing
// is checked here, so tests can pass unknown keys, blank lines or an older version.
std::string Project(std::initializer_list<const char*> header, std::initializer_list<const char*> entries) {
  std::vector<const char*> lines(header);
  lines.push_back("-endobj-");
  lines.insert(lines.end(), entries);
  for (const char* l : {"-endobj-", "Page=Compiler Page", "bHide=TRUE", "bDebugLogging=TRUE", "strCompile=compiler.EXE",
                        "strPrecompile=", "-endobj-", "Page=Runtime Page", "bHide=TRUE", "bDebugLogging=FALSE",
                        "strCompile=engine.EXE", "strPrecompile=", "-endobj-", "Page=Base Page", "iSize=1",
                        "-endgroup-", "-endobj-"})
    lines.push_back(l);
  wb::TextLineWriter out;
  for (const char* l : lines) out.WriteLine(l);
  return out.bytes();
}

const std::string kCurrent = Project({"strFileVersion=107", "szSettingsFilename=Sales.pym", "szProjectBaseName=Sales"},
                                     {"Sales.gkp", "main.ks", "util.fun", "/opt/qel/lib/qel/dbplug.dll"});

TEST(ProjectFile, RoundTripsByteForByte) {
  wb::ProjectFile p;
  wb::ReadProjectFile(kCurrent, "Sales.gkp", p);
  EXPECT_EQ(p.strFileVersion, "107");
  EXPECT_EQ(p.entries.size(), 4u);
  EXPECT_FALSE(p.runtimePage.bDebugLogging);
  EXPECT_EQ(wb::WriteProjectFile(p), kCurrent);
}

TEST(ProjectFile, EightBitFileReadsThroughTheCodePage) {
  std::string text;
  // Skips the two-byte mark and keeps the low byte of each character, which is enough because
  // kCurrent is plain ASCII.
  for (std::size_t i = 2; i < kCurrent.size(); i += 2) text += kCurrent[i];
  text.replace(text.find("util.fun"), 8, "\xE9t\xE9.fun");  // Windows-1252 é
  wb::ProjectFile p;
  wb::ReadProjectFile(text, "Sales.gkp", p);
  // The code page byte E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(p.entries[2], "\xC3\xA9t\xC3\xA9.fun");
}

// Chart files are dropped on writing, whatever the case of their extension, so they are missing
// after reading back.
TEST(ProjectFile, ChartEntriesAreNotWritten) {
  wb::ProjectFile p;
  p.entries = {"a.gkp", "chart.FLW", "main.ks"};
  wb::ProjectFile back;
  wb::ReadProjectFile(wb::WriteProjectFile(p), "a.gkp", back);
  EXPECT_EQ(back.entries, (std::vector<std::string>{"a.gkp", "main.ks"}));
}

TEST(ProjectFile, BadInputGivesItsArchiveError) {
  struct Case {
    std::string bytes;
    int cause;
  };
  // main.ks has 7 characters, or 14 bytes, so the data stops right before that line's CR LF.
  std::string cut = kCurrent.substr(0, kCurrent.find(std::string("m\0a\0i\0n\0", 8)) + 14);  // inside "main.ks"
  std::string noLastEnd = kCurrent.substr(0, kCurrent.size() - 4);  // "-endobj-" without CR LF
  // An unknown key or a blank line in the header is a format error. A blank line in the entry
  // list, a missing line end or no data at all is reported as an early end of the file.
  for (const Case& c : {Case{Project({"strFileVersion=107", "bogus=1"}, {"a.gkp"}), wb::kArchiveInvalidFormat},
                        Case{Project({"strFileVersion=107", ""}, {"a.gkp"}), wb::kArchiveInvalidFormat},
                        Case{Project({"strFileVersion=107"}, {"a.gkp", ""}), wb::kArchiveEndOfFile},
                        Case{cut, wb::kArchiveEndOfFile}, Case{noLastEnd, wb::kArchiveEndOfFile},
                        Case{"", wb::kArchiveEndOfFile}}) {
    wb::ProjectFile p;
    try {
      wb::ReadProjectFile(c.bytes, "x.gkp", p);
      ADD_FAILURE() << "read";
    } catch (const wb::ArchiveError& e) {
      EXPECT_EQ(e.cause(), c.cause);
    }
  }
}

using ProjectOpen = Workspace;

TEST_F(ProjectOpen, MalformedFileFailsAndStaysAsItWas) {
  std::string bytes = kCurrent.substr(0, kCurrent.size() - 4);
  Write("Sales.gkp", bytes);
  wb::CProjectDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(Path("Sales.gkp")));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Error reading file " + Path("Sales.gkp") +
                               " (ProjectDoc): Reached end of file while reading an object.");
  EXPECT_EQ(Read("Sales.gkp"), bytes);
  // A failed read leaves no half-loaded entries in the document.
  EXPECT_TRUE(doc.entries().empty());
}

// A project that cannot be read says why, once, with one full stop.
TEST_F(ProjectOpen, AnUnreadableFileIsReportedWithItsCause) {
  std::filesystem::create_directories(Path("folder.gkp"));
  struct Case {
    const char* name;
    const char* why;
  };
  for (const Case& c : {Case{"nosuch.gkp", "File not found"},
                        Case{"folder.gkp", "Access denied"}}) {
    boxes_.clear();
    wb::CProjectDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Path(c.name)));
    ASSERT_EQ(boxes_.size(), 1u) << c.name;
    EXPECT_EQ(boxes_[0], "Error reading file " + Path(c.name) + " (ProjectDoc): " + c.why + ".");
  }
}

TEST_F(ProjectOpen, ListLineFailureIsShownWithItsContext) {
  // Four bytes from the start of main.ks leave "ma", so the failure falls inside the entry list.
  // Its message, marked ProjectDoc1, comes first and a second box follows.
  std::string bytes = kCurrent.substr(0, kCurrent.find(std::string("m\0a\0i\0n\0", 8)) + 4);
  Write("Sales.gkp", bytes);
  wb::CProjectDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(Path("Sales.gkp")));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Error reading file " + Path("Sales.gkp") +
                           " (ProjectDoc1): Reached end of file while reading an object.");
}

TEST_F(ProjectOpen, OldFileIsConvertedWhenTheUserAgrees) {
  std::string old = Project({"strFileVersion=106", "szSettingsFilename=Sales.pym", "szProjectBaseName=Sales"},
                            {"Sales.gkp", "main.ks", "C:\\QEL\\dbplug.DLL"});
  // Swaps the 12 characters (24 bytes) of compiler.EXE for mycc (8 bytes), so finding compiler.EXE
  // after the conversion proves that the conversion put it back.
  old.replace(old.find(std::string("c\0o\0m\0p\0i\0l\0e\0r\0.\0E\0X\0E\0", 24)), 24, std::string("m\0y\0c\0c\0", 8));
  Write("Sales.gkp", old);
  answer_ = IDYES;
  wb::CProjectDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Path("Sales.gkp")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], Path("Sales.gkp") + " was created with a previous version of the workbench.\n" +
                           "Would you like to convert the file now?\n");
  EXPECT_EQ(doc.file().strFileVersion, "107");
  EXPECT_EQ(doc.compilerPage().strCompile, "compiler.EXE");
  EXPECT_EQ(doc.runtimePage().strCompile, "engine.EXE");
  EXPECT_EQ(doc.entries()[2], "INVALID.dll");  // no database plug-in registered here
  // This looks at the file on disk, so the conversion must have been saved there and not just made
  // in memory.
  EXPECT_FALSE(wb::IsOldProject(Path("Sales.gkp")));
}

TEST_F(ProjectOpen, DeclinedConversionLoadsTheOldFileUnchanged) {
  std::string old = Project({"strFileVersion=106"}, {"x.gkp"});
  Write("x.gkp", old);
  answer_ = IDNO;
  wb::CProjectDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Path("x.gkp")));
  EXPECT_EQ(Read("x.gkp"), old);
  EXPECT_EQ(doc.file().strFileVersion, "106");
  // Saving writes version 107 even though the conversion was declined and no entry was changed.
  ASSERT_TRUE(doc.SaveProject());
  wb::ProjectFile saved;
  wb::ReadProjectFile(Read("x.gkp"), "x.gkp", saved);
  EXPECT_EQ(saved.strFileVersion, "107");
}

// A missing version line is not taken as old: no question appears and the version reads 107.
TEST_F(ProjectOpen, FileWithoutVersionIsNotOffered) {
  Write("x.gkp", Project({"szProjectBaseName=x"}, {"x.gkp"}));
  wb::CProjectDoc doc;
  EXPECT_TRUE(doc.OnOpenDocument(Path("x.gkp")));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(doc.file().strFileVersion, "107");
}

TEST_F(ProjectOpen, ReadOnlyFileIsReportedAndNotSaved) {
  Write("x.gkp", kCurrent);
  chmod(Path("x.gkp").c_str(), 0444);
  wb::CProjectDoc doc;
  // The name given differs in case from the file; the messages use the name on disk.
  ASSERT_TRUE(doc.OnOpenDocument(Path("X.GKP")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Project file " + Path("x.gkp") + " is read-only. Changes to the project will not be saved.\n");
  EXPECT_FALSE(doc.SaveProject());  // unchanged: silently
  EXPECT_EQ(boxes_.size(), 1u);
  doc.AddFile("more.txt", "", false);
  EXPECT_FALSE(doc.SaveProject());
  EXPECT_EQ(boxes_.back(), "Cannot save changes, file " + Path("x.gkp") + " is read-only");
}

}  // namespace
}  // namespace wbtest
