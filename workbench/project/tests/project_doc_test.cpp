/*
 * Exercises a project document through its entry list, settings file, line database, tree and
 * saved files. The fixture points doc_ at Sales.gkp in the workspace folder; tests add or remove
 * entries, then look at the results on disk with file reads, INI reads or the sqlite3 program, or
 * load them into a second document. Failure tests break the database or limit the file size and
 * check what survives and what the user is told. The last test covers splitting build commands
 * into arguments.
 */
#include <cstdio>
#include <cstdlib>
#include <map>

#include "../../helpers/tests/test_support.h"
#include "linedb/line_schema.h"
#include "platform/ini.h"
#include "testing/file_size_limit.h"
#include "wbproject/project_doc.h"
#include "wbproject/step_command.h"

namespace wbtest {
namespace {

class ProjectDoc : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    // Setting the path also puts the project file itself into the list, which is why the expected
    // lists start with Sales.gkp.
    doc_.SetProjectPath(Path("Sales.gkp"));
  }
  std::vector<std::string> Entries() const { return doc_.entries(); }
  // What the sqlite3 program reads from the project's database.
  std::string Query(const std::string& sql) {
    // The statement sits in single quotes for the shell, so it must not contain any itself. Each
    // result row comes back as one line; a failed start gives an empty string.
    std::string command = "sqlite3 '" + Path("Sales.mdb") + "' '" + sql + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }
  wb::CProjectDoc doc_;
};

using V = std::vector<std::string>;

TEST_F(ProjectDoc, AddFileToTheProjectOrAnApplication) {
  EXPECT_EQ(Entries(), V{"Sales.gkp"});
  doc_.AddFile("main.ks", "Project Sales", false);
  doc_.AddFile("old.fun", "Application main", false);
  doc_.AddFile("new.fun", "Application main", false);  // right after the program: newest first
  doc_.AddFile("other.ks", "", false);
  doc_.AddFile("o.inc", "Application other", false);  // the program is last: appended
  doc_.AddFile("x.txt", "Application nomatch", false);
  EXPECT_EQ(Entries(), (V{"Sales.gkp", "main.ks", "new.fun", "old.fun", "other.ks", "o.inc", "x.txt"}));
  EXPECT_TRUE(doc_.modified());
  EXPECT_TRUE(doc_.FindItemByName("MAIN.KS"));
  EXPECT_FALSE(doc_.FindItemByName("main"));
}

TEST_F(ProjectDoc, PluginsAreCountedOnceAndAtMostForty) {
  doc_.AddFile("/lib/A.dll", "", false);
  doc_.AddFile("/lib/a.DLL", "", false);  // the same plug-in
  EXPECT_EQ(doc_.CountPlugins(), 1);
  // Adds 40 names to the one already held, 41 in all, so p41.dll falls outside the limit.
  // Positions count from 0: A.dll is 0, p2.dll is 1 and p40.dll is 39.
  for (int i = 2; i <= 41; ++i) doc_.AddFile("/lib/p" + std::to_string(i) + ".dll", "", false);
  EXPECT_EQ(doc_.CountPlugins(), 40);
  std::string out = "none";
  EXPECT_TRUE(doc_.GetPlugin(39, out));
  EXPECT_EQ(out, "/lib/p40.dll");
  EXPECT_FALSE(doc_.GetPlugin(40, out));
  EXPECT_EQ(out, "/lib/p40.dll");
}

TEST_F(ProjectDoc, RemoveProgramAsksAndLeavesItsFiles) {
  doc_.AddFile("main.ks", "", false);
  doc_.AddFile("m.fun", "Application main", false);
  bool allow = false;
  // The callback reads allow by reference, so the same handler first refuses and later agrees. An
  // agreed removal takes out main.ks alone, and its m.fun stays listed.
  doc_.confirmRemoveProgram = [&](const std::string&) { return allow; };
  doc_.RemoveFile("MAIN.ks");
  EXPECT_EQ(Entries(), (V{"Sales.gkp", "main.ks", "m.fun"}));
  allow = true;
  doc_.RemoveFile("MAIN.ks");
  EXPECT_EQ(Entries(), (V{"Sales.gkp", "m.fun"}));
}

TEST_F(ProjectDoc, PluginMirrorKeepsKeysAboveForty) {
  // RLL1 to RLL40 belong to the document: the two plug-ins take RLL1 and RLL2, the leftovers RLL5
  // and RLL40 vanish, and RLL41 and the GUI section stay.
  Write("Sales.pym", Utf16File({"[RLLs]", "RLL1=old1", "RLL5=old5", "RLL40=old40", "RLL41=keep", "[GUI]", "ShowCtlPanel=0"}));
  doc_.SetSettingsFilename("Sales.pym");
  doc_.AddFile("/lib/a.dll", "", false);
  doc_.AddFile("main.ks", "", false);
  doc_.AddFile("/lib/b.dll", "", true);
  auto section = plat::IniSection(Path("Sales.pym"), "RLLs");
  std::map<std::string, std::string> keys(section.begin(), section.end());
  EXPECT_EQ(keys, (std::map<std::string, std::string>{{"RLL1", "/lib/a.dll"}, {"RLL2", "/lib/b.dll"}, {"RLL41", "keep"}}));
  EXPECT_EQ(plat::IniGet(Path("Sales.pym"), "GUI", "ShowCtlPanel"), "0");
  EXPECT_EQ(Read("Sales.pym").substr(0, 2), "\xFF\xFE");  // still UTF-16

  // A new document takes its plug-ins from the settings file; RLL41 lies outside the range and
  // adds no entry.
  wb::CProjectDoc other;
  other.SetProjectPath(Path("Sales.gkp"));
  other.SetSettingsFilename("Sales.pym");
  other.ReadPluginSettings();
  EXPECT_EQ(other.entries(), (V{"Sales.gkp", "/lib/a.dll", "/lib/b.dll"}));
}

TEST_F(ProjectDoc, SaveRewritesTheProgramsTable) {
  std::string error;
  ASSERT_TRUE(linedb::CreateLineDatabase(Path("Sales.mdb"), error)) << error;
  ASSERT_EQ(std::system(("sqlite3 '" + Path("Sales.mdb") + "' \"INSERT INTO Programs VALUES('stale')\"").c_str()), 0);
  // The table gets the programs without their extension, in list order. Sales_master.ks, m.fun and
  // the plug-in are left out, second.KS counts despite its capitals, and CallNotAnswered is added
  // last.
  for (const char* e : {"Sales_master.ks", "main.ks", "m.fun", "/lib/dbplug.dll", "second.KS"}) doc_.AddFile(e, "", false);
  ASSERT_TRUE(doc_.SaveProject());
  EXPECT_EQ(Query("SELECT Program FROM Programs"), "main\nsecond\nCallNotAnswered\n");
  EXPECT_FALSE(doc_.modified());
  ASSERT_TRUE(doc_.SaveProject());  // the same list: the same table
  EXPECT_EQ(Query("SELECT Program FROM Programs"), "main\nsecond\nCallNotAnswered\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProjectDoc, DatabaseFailureRefusesTheSaveAndKeepsTheTable) {
  std::string error;
  ASSERT_TRUE(linedb::CreateLineDatabase(Path("Sales.mdb"), error)) << error;
  // A trigger stands in for a database that refuses the second row.
  ASSERT_EQ(std::system(("sqlite3 '" + Path("Sales.mdb") +
                         "' \"INSERT INTO Programs VALUES('kept'); CREATE TRIGGER t BEFORE INSERT ON Programs WHEN "
                         "NEW.Program='CallNotAnswered' BEGIN SELECT RAISE(ABORT,'refused'); END\"")
                            .c_str()),
            0);
  // The rows to write are main and then CallNotAnswered, which the trigger refuses. Finding kept
  // alone afterwards shows that the table's clearing and the first insert were undone together.
  doc_.AddFile("main.ks", "", false);
  EXPECT_FALSE(doc_.SaveProject());
  EXPECT_FALSE(std::filesystem::exists(Path("Sales.gkp")));
  EXPECT_EQ(Query("SELECT Program FROM Programs"), "kept\n");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(),
            "A database operation has caused an exception.\nThe most common reason for this is that the .mdb file "
            "associated with the project is read-only.\n\nPlease exit workbench and check the settings for Sales.mdb "
            "in the project directory.");
}

// A project file the file-size limit cuts short is told to the user; the
// saved project stays as it was and the changes stay unsaved.
TEST_F(ProjectDoc, SaveOverTheFileSizeLimitIsReportedAndKeepsTheFile) {
  doc_.AddFile("main.ks", "", false);
  ASSERT_TRUE(doc_.SaveProject());
  const std::string saved = Read("Sales.gkp");
  doc_.AddFile("a_second_program_with_a_long_name.ks", "", false);
  {
    // The old size is the limit: the list now has one more entry, so the new contents cannot fit.
    qeltest::FileSizeLimit limit(saved.size());
    EXPECT_FALSE(doc_.SaveProject());
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Error writing file " + Path("Sales.gkp") + " (ProjectDoc): ", 0), 0u) << boxes_[0];
  EXPECT_EQ(Read("Sales.gkp"), saved);
  EXPECT_TRUE(doc_.modified());
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary left beside it: " << e.path();
}

// A database that cannot be opened does not block the save, unlike one that refuses a row; the
// user sees one message.
TEST_F(ProjectDoc, UnreadableDatabaseIsSkipped) {
  Write("Sales.mdb", "this is no database");
  EXPECT_TRUE(doc_.SaveProject());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("There was a com error opening the connection.\n", 0), 0u);
  EXPECT_NE(boxes_[0].find("\n\nPlease see the Help file for guidance on Provider issues."), std::string::npos);
}

// The RLLs node comes last although its plug-in was added before two.ks, its child's label drops
// the folder, and chart.flw adds no node at the top level.
TEST_F(ProjectDoc, TreeFollowsTheEntries) {
  for (const char* e : {"main.ks", "m.fun", "/lib/db.dll", "chart.flw", "two.ks"}) doc_.AddFile(e, "", false);
  const wb::TreeNode& root = doc_.tree().root();
  EXPECT_EQ(root.label, "Project Sales");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].label, "Application main");
  ASSERT_EQ(root.children[0].children.size(), 2u);
  EXPECT_EQ(root.children[0].children[1].label, "m.fun");
  EXPECT_EQ(root.children[1].label, "Application two");
  EXPECT_EQ(root.children[2].label, "RLLs");
  EXPECT_EQ(root.children[2].children[0].label, "db.dll");
}

// The extension alone is exchanged, whatever its case; gkp elsewhere in the path, as in the folder
// names here, must survive.
TEST(ProjectTree, StateFileNameComesFromTheExtension) {
  EXPECT_EQ(wb::ProjectTree::StatePath("/home/gkp/Sales.gkp"), "/home/gkp/Sales.gks");
  EXPECT_EQ(wb::ProjectTree::StatePath("/p/my.gkpfiles/Sales.GKP"), "/p/my.gkpfiles/Sales.gks");
}

TEST_F(ProjectDoc, TreeStateSurvivesReopening) {
  std::filesystem::create_directories(Path("gkp"));
  wb::CProjectDoc doc;
  doc.SetProjectPath(Path("gkp/Sales.gkp"));
  doc.AddFile("main.ks", "", false);
  // The application node exists once main.ks is added, so the flags are set after that. Closing
  // the document writes the labels of the open nodes to Sales.gks.
  doc.tree().root().expanded = true;
  doc.tree().root().children[0].expanded = true;
  ASSERT_TRUE(doc.SaveProject());
  doc.OnCloseDocument();
  EXPECT_EQ(Read("gkp/Sales.gks"), Utf16File({"Project Sales", "Application main"}));
  wb::CProjectDoc again;
  ASSERT_TRUE(again.OnOpenDocument(Path("gkp/Sales.gkp")));
  EXPECT_TRUE(again.tree().root().expanded);
  EXPECT_TRUE(again.tree().root().children[0].expanded);
  EXPECT_FALSE(again.tree().root().children[1].expanded);
}

// Runs and the debugger change to the project's folder: a project named
// relative to the current folder, as on a command line, has it whole.
TEST_F(ProjectDoc, AProjectNamedRelativelyHasItsWholeFolder) {
  doc_.SetSettingsFilename("Sales.pym");
  ASSERT_TRUE(doc_.SaveProject());
  std::filesystem::create_directories(Path("sub"));
  std::filesystem::current_path(Path("sub"));
  // The second name differs in case from the file on disk and still opens it. Both must give the
  // folder without any dot parts.
  for (const char* name : {"../Sales.gkp", "./../SALES.GKP"}) {
    wb::CProjectDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(name)) << name;
    EXPECT_EQ(doc.projectDir(), dir_) << name;
    EXPECT_EQ(doc.settingsPath(), dir_ + "/Sales.pym") << name;
  }
  std::filesystem::current_path(dir_);
  wb::CProjectDoc named;
  named.SetProjectPath("New.gkp");
  EXPECT_EQ(named.pathName(), dir_ + "/New.gkp");
  std::filesystem::current_path(std::filesystem::temp_directory_path());
}

TEST(StepArgv, CommandWordsThenWholeArguments) {
  EXPECT_EQ(wb::StepArgv("compiler.EXE -v", {"My Sales.pym", "main prog.ks"}),
            (V{"compiler.EXE", "-v", "My Sales.pym", "main prog.ks"}));
  // Quotes hold a word with a space together and are dropped; the semicolon has no special meaning
  // and stays in its word.
  EXPECT_EQ(wb::StepArgv("\"/opt/my tools/cc\" a;rm", {"x.pym"}), (V{"/opt/my tools/cc", "a;rm", "x.pym"}));
}

}  // namespace
}  // namespace wbtest
