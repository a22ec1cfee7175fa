// One workbench per user and display, through the main window: the real
// workbench program started a second time hands its files to the running
// one, which opens or activates them (asking about one changed elsewhere),
// and ends with 0.
#include <QApplication>
#include <QDialog>
#include <cstdlib>
#include <filesystem>

#include "main_frame.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "program_editors.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

// A start of the sanitizer build takes a while on a busy machine.
constexpr int kSecondStartMs = 120000;

class OneWorkbench : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    UseOwnRunFolder();
    wb::Profile::WriteInt("Window", "StartWindowShow", 0);
    Write("proj/main.ks", "program\nendprogram\n");
    MakeProject("Sales", {"main.ks"});
  }

  // The running workbench, serving its display.
  wb::CWorkbenchApp& StartServing() {
    app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Path("bin"), false, true});
    EXPECT_TRUE(app_->InitInstance({}));
    return *app_;
  }

  // "workbench <args>" started from the project's folder on the same
  // display; its exit code once it ended, -1 when it did not.
  int SecondStart(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(std::getenv("QEL_BUILD_DIR")) + "/bin/workbench"};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::SpawnOptions options;
    options.workingDir = Path("proj");
    options.extraEnv = {"QT_QPA_PLATFORM=offscreen", "QEL_RUNDIR=" + Path("run"), "QEL_WINDIR=" + Path("windows")};
    HANDLE child = plat::Spawn(argv, options);
    if (!child) return -1;
    DWORD code = STILL_ACTIVE;
    qeltest::wait_for([&] { return plat::GetExitCode(child, &code) && code != STILL_ACTIVE; },
                      "the second workbench to end", kSecondStartMs);
    if (code == STILL_ACTIVE) plat::TerminateProcessHandle(child, 1);
    CloseHandle(child);
    return code == STILL_ACTIVE ? -1 : static_cast<int>(code);
  }

  std::vector<std::string> OpenPaths() const {
    std::vector<std::string> paths;
    for (wb::ProgramDocument* doc : app_->frame()->documents()) paths.push_back(doc->path());
    return paths;
  }
};

TEST_F(OneWorkbench, ASecondStartHandsItsFilesToTheRunningOneAndEnds) {
  wb::CWorkbenchApp& app = StartServing();
  const std::string main = Path("proj/main.ks");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> open;
    bool project;
  };
  const Case cases[] = {
      {"a program, named from the second start's folder", {"main.ks"}, {main}, false},
      {"the same program again: activated, not opened twice", {"./main.ks"}, {main}, false},
      {"a project", {"Sales.gkp"}, {main}, true},
      {"nothing: the running one only comes forward", {}, {main}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SecondStart(c.args), 0);
    ASSERT_TRUE(qeltest::wait_for([&] { return OpenPaths() == c.open && (app.project() != nullptr) == c.project; },
                                  "the handed files open"));
    ASSERT_NE(app.frame()->ActiveDocument(), nullptr);
    EXPECT_EQ(app.frame()->ActiveDocument()->path(), main);
  }
  EXPECT_TRUE(boxes().empty()) << boxes()[0].text.toStdString();
}

// A file it holds, changed by another program, handed over again: the
// running workbench asks whether to read it again, though it was in front.
TEST_F(OneWorkbench, AFileChangedElsewhereAndHandedOverIsAskedAbout) {
  wb::CWorkbenchApp& app = StartServing();
  wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
  const std::string main = Path("proj/main.ks");
  ASSERT_EQ(SecondStart({"main.ks"}), 0);
  ASSERT_TRUE(qeltest::wait_for([&] { return OpenPaths() == std::vector<std::string>{main}; }, "main.ks open"));
  const std::string temp = Path("proj/main.ks.elsewhere");
  Write("proj/main.ks.elsewhere", "program\r\nelsewhere\r\n");
  std::filesystem::rename(temp, main);
  answer_boxes(IDNO);
  EXPECT_EQ(SecondStart({"main.ks"}), 0);
  ASSERT_TRUE(qeltest::wait_for([&] { return !boxes().empty(); }, "the question about main.ks"));
  EXPECT_EQ(boxes()[0].text.toStdString(), main + " has been changed outside the workbench. Reload it?");
  EXPECT_EQ(OpenPaths(), std::vector<std::string>{main});
  EXPECT_EQ(app.frame()->ActiveDocument()->path(), main);
}

// A file handed over while the running workbench shows a dialog opens once
// the dialog is answered; the second start does not wait for that.
TEST_F(OneWorkbench, AFileHandedOverWhileADialogIsUpOpensAfterIt) {
  wb::CWorkbenchApp& app = StartServing();
  int code = -1;
  bool openDuringDialog = true;
  qeltest::when_modal([&](QWidget* dialog) {
    code = SecondStart({"main.ks"});
    openDuringDialog = !OpenPaths().empty();
    qobject_cast<QDialog*>(dialog)->reject();
  });
  app.OnCommand(wb::kCmdAbout);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(openDuringDialog);
  EXPECT_TRUE(qeltest::wait_for([&] { return OpenPaths() == std::vector<std::string>{Path("proj/main.ks")}; },
                                "the handed file after the dialog"));
}

}  // namespace
}  // namespace wbtest
