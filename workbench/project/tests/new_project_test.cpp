/*
 * Creates projects from a small installation built in the workspace folder and checks what comes
 * out. The fixture lays out support files, prompts and a function file; the tests then compare the
 * files written, the document's entries and the messages collected in boxes_. One test also
 * reopens the project and runs the compiler on it, while others put an existing database, a
 * blocking folder or a file-size limit in the way. Golden files and the compiler are found through
 * environment variables.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "../../helpers/tests/test_support.h"
#include "linedb/ado_recordset.h"
#include "linedb/line_schema.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "testing/file_size_limit.h"
#include "testing/spawned.h"
#include "wbproject/new_project.h"

namespace wbtest {
namespace {

// A module name: the loader finds it on the library path.
constexpr const char kPlugin[] = "dbplug.dll";

class NewProject : public Workspace {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    // The environment belongs to the whole process, so TearDown has to remove this variable or
    // later tests would see it.
    setenv("QEL_WINDIR", dir_.c_str(), 1);
    install_ = Path("install");
    std::string error;
    Write("install/Support/Ani.ks", "ani");
    ASSERT_TRUE(linedb::CreateLineDatabase(Path("install/Support/LineConfig.mdb"), error)) << error;
    chmod(Path("install/Support/LineConfig.mdb").c_str(), 0444);
    for (const char* name : {"Ani.kx", "Dnis.ks", "Dnis.kx"}) Write(std::string("install/Support/") + name, name);
    Write("install/Prompts/hello.vox", "vox");
    // The installation's function that the master program calls.
    Write("install/Functions/Master.fun", "func Master(project)\n  return 0;\nendfunc\n");
    std::filesystem::create_directories(Path("proj"));
  }
  void TearDown() override {
    unsetenv("QEL_WINDIR");
    Workspace::TearDown();
  }
  // The golden file with the installation folder put in.
  std::string Golden(const std::string& name) {
    std::ifstream in(std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/golden/" + name, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Widens byte by byte to UTF-16LE, so 'A' becomes 41 00; this holds for ASCII text, which the
    // installation path must therefore be.
    auto wide = [](const std::string& s) {
      std::string w;
      for (char c : s) w.append(1, c).append(1, '\0');
      return w;
    };
    // The search restarts from the beginning after each replacement, so the loop ends because the
    // installation path does not contain the marker itself.
    for (std::size_t at; (at = bytes.find(wide("@INSTALL@"))) != std::string::npos;)
      bytes.replace(at, wide("@INSTALL@").size(), wide(install_));
    return bytes;
  }
  std::string install_;
};

TEST_F(NewProject, SalesEqualsTheGoldenFilesAndCompiles) {
  ASSERT_TRUE(plat::RegSetString(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim\\QEL", "dbplug", kPlugin));
  wb::CProjectDoc doc;
  ASSERT_TRUE(wb::CreateNewProject(doc, Path("proj/Sales.gkp"), install_));
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_EQ(Read("proj/Sales_master.ks"), Golden("Sales_master.ks"));
  EXPECT_EQ(Read("proj/Sales.pym"), Golden("Sales.pym"));
  EXPECT_EQ(doc.entries(), (std::vector<std::string>{"Sales.gkp", "Sales_master.ks", kPlugin}));
  EXPECT_EQ(doc.settingsPath(), Path("proj/Sales.pym"));
  EXPECT_EQ(Read("proj/Ani.ks"), "ani");
  EXPECT_EQ(Read("proj/Prompts/hello.vox"), "vox");
  struct stat st;
  ASSERT_EQ(stat(Path("proj/Sales.mdb").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);  // a writable copy of a read-only template

  wb::CProjectDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(Path("proj/Sales.gkp")));
  EXPECT_EQ(reopened.entries(), doc.entries());
  EXPECT_EQ(reopened.settingsFilename(), "Sales.pym");

  // The compiler takes the master program as the build driver starts it.
  const char* compiler = std::getenv("QEL_COMPILER");
  ASSERT_NE(compiler, nullptr);
  plat::SpawnOptions options;
  // The arguments are bare file names, so the compiler must start in the project's folder to find
  // them.
  options.workingDir = Path("proj");
  std::vector<std::string> argv = {compiler, "Sales.pym", "Sales_master.ks"};
  qeltest::Spawned child(plat::Spawn(argv, options));
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.ExitCode("the compiler's end"), 0u);
  EXPECT_TRUE(std::filesystem::exists(Path("proj/Sales_master.kx")));
}

TEST_F(NewProject, ExistingDatabaseIsKeptAndReported) {
  std::string error;
  ASSERT_TRUE(linedb::CreateLineDatabase(Path("proj/Sales.mdb"), error));
  // The row marks the existing database: a count of 1 at the end shows that the template did not
  // replace it.
  ASSERT_EQ(std::system(("sqlite3 '" + Path("proj/Sales.mdb") + "' \"INSERT INTO LineAssignment VALUES(1,'Fixed','main')\"").c_str()), 0);
  wb::CProjectDoc doc;
  ASSERT_TRUE(wb::CreateNewProject(doc, Path("proj/Sales.gkp"), install_));
  // Neither problem stops the creation: it returns true and reports the kept database first, then
  // the plug-in this test leaves unregistered.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Error 80 (0x50) 'Win32:ERROR_FILE_EXISTS' occurred while attempting to copy LineConfig.mdb");
  EXPECT_EQ(boxes_[1], "The required dbplug registry setting was not found.  The project will not run properly without it.");
  EXPECT_EQ(doc.entries().back(), "INVALID.dll");
  std::string pym = Read("proj/Sales.pym");
  // The 12 bytes are the six characters of [RLLs] in UTF-16LE; the literal spells 11 and its
  // terminating zero is the twelfth. No such section is written for the placeholder plug-in.
  EXPECT_EQ(pym.find(std::string("[\0R\0L\0L\0s\0]", 12)), std::string::npos);
  linedb::CAdoConnection db;
  ASSERT_TRUE(db.Open(Path("proj/Sales.mdb"), true));
  linedb::CAdoRecordset rs;
  ASSERT_TRUE(rs.Open(db, linedb::SelectAll(linedb::kLineAssignment)));
  EXPECT_EQ(rs.RecordCount(), 1);
}

// A master program or settings file that cannot be written ends the creation
// with the file error shown.
TEST_F(NewProject, AFileThatCannotBeWrittenEndsTheCreationTold) {
  for (const char* name : {"Sales_master.ks", "Sales.pym"}) {
    // name[6] is the first character after "Sales_" or "Sales.", giving proj_m and proj_p, so the
    // second case starts in a fresh folder.
    const std::string folder = std::string("proj_") + name[6];
    std::filesystem::create_directories(Path(folder + "/" + name));   // stands in the file's way
    boxes_.clear();
    wb::CProjectDoc doc;
    EXPECT_FALSE(wb::CreateNewProject(doc, Path(folder + "/Sales.gkp"), install_)) << name;
    ASSERT_FALSE(boxes_.empty()) << name;
    EXPECT_EQ(boxes_.back().rfind("Error writing file " + Path(folder + "/" + name) + " (ProjectDoc): ", 0), 0u)
        << boxes_.back();
  }
}

// The line database copied onto a disk that fills up is reported and leaves
// no torn database in the project.
TEST_F(NewProject, ADatabaseCopyCutShortLeavesNoDatabase) {
  // The template must be larger than the limit, or the copy would succeed and the test would prove
  // nothing.
  ASSERT_GT(std::filesystem::file_size(Path("install/Support/LineConfig.mdb")), 4096u);
  wb::CProjectDoc doc;
  {
    qeltest::FileSizeLimit limit(4096);
    wb::CreateNewProject(doc, Path("proj/Sales.gkp"), install_);
  }
  ASSERT_FALSE(boxes_.empty());
  // The sought text is 48 characters long, so finding it at size minus 48 means that the message
  // ends with it.
  EXPECT_EQ(boxes_[0].find("occurred while attempting to copy LineConfig.mdb"), boxes_[0].size() - 48) << boxes_[0];
  EXPECT_FALSE(std::filesystem::exists(Path("proj/Sales.mdb")));
}

}  // namespace
}  // namespace wbtest
