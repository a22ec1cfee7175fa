/*
 * Gives each workbench test a temporary folder, points the environment and the registry key into
 * it, and installs editors that log calls instead of the real ones. SetUp must run before Start,
 * as the application finds its settings and editors through that process-wide state. The editors,
 * their documents and the fixture share one call list, so a test can read what was asked after a
 * document has gone. TearDown closes the application first, then takes the shared state away.
 */
#include "workbench_fixture.h"

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "main_frame.h"
#include "platform/registry.h"
#include "progeditqt/program_edit_view.h"
#include "wbproject/project_doc.h"
#include "wbshell/profile.h"
#include "welcome_dialog.h"

namespace wbtest {
namespace {

// Stands in for a program document with a plain text widget that starts empty: the file's text is
// not loaded. It never reports itself modified, and of the calls made to it only GotoLine is
// logged.
class RecordingDocument : public wb::ProgramDocument {
 public:
  RecordingDocument(std::string path, std::shared_ptr<std::vector<EditorCall>> calls)
      : path_(std::move(path)), calls_(std::move(calls)), view_(std::make_unique<QPlainTextEdit>()) {}
  QWidget* view() override { return view_.get(); }
  std::string path() const override { return path_; }
  bool modified() const override { return false; }
  bool Save(const std::string& path) override {
    path_ = path;
    std::ofstream(path) << view_->toPlainText().toStdString();
    return true;
  }
  // Logs the present path, so after a Save under another name the calls carry the new one.
  void GotoLine(int line) override { calls_->push_back({path_, line}); }
  void ClearErrorMarks() override {}
  void ReadErrorFile() override {}
  void InsertText(int, int, const std::string& text) override { view_->insertPlainText(QString::fromStdString(text)); }
  void ApplySettings(const wb::EditorSettings&, const wb::TextColors&) override {}

 private:
  std::string path_;
  std::shared_ptr<std::vector<EditorCall>> calls_;
  std::unique_ptr<QPlainTextEdit> view_;
};

}  // namespace

std::unique_ptr<wb::ProgramDocument> RecordingEditors::Open(const std::string& path, wb::DocType) {
  if (!std::filesystem::exists(path)) return nullptr;
  return std::make_unique<RecordingDocument>(path, calls_);
}

std::unique_ptr<wb::ProgramDocument> RecordingEditors::Create(wb::DocType) {
  return std::make_unique<RecordingDocument>("", calls_);
}

void WorkbenchTest::SetUp() {
  GuiTest::SetUp();
  char pattern[] = "/tmp/wbshellXXXXXX";
  // mkdtemp writes the folder's name over the six X's, so the pattern has to be a writable array,
  // not a literal.
  dir_ = mkdtemp(pattern);
  std::filesystem::create_directories(Path("windows"));
  std::filesystem::create_directories(Path("install/Projects"));
  std::filesystem::create_directories(Path("data"));
  setenv("QEL_WINDIR", Path("windows").c_str(), 1);
  setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  // Comes after QEL_WINDIR is set, because the test's registry lives in that folder.
  plat::RegSetString(HKEY_LOCAL_MACHINE, wb::kQelKey, "InstallDirectory", Path("install"));
  wb::SetEditors(std::make_unique<RecordingEditors>(editorCalls_));
}

void WorkbenchTest::TearDown() {
  // Closing the main window stores its layout, so it has to happen while the folder, the variables
  // and the editors are still there.
  Stop();
  wb::SetEditors(nullptr);
  unsetenv("QEL_WINDIR");
  unsetenv("XDG_DATA_HOME");
  unsetenv("QEL_RUNDIR");
  std::filesystem::remove_all(dir_);
  GuiTest::TearDown();
}

void WorkbenchTest::Write(const std::string& name, const std::string& bytes) const {
  // A name may hold folders: "proj/a/x.ks" makes "proj/a" first.
  std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string WorkbenchTest::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  // A missing file reads as an empty string, the same as an empty one.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WorkbenchTest::MakeProject(const std::string& name, const std::vector<std::string>& entries) {
  std::filesystem::create_directories(Path("proj"));
  std::string path = Path("proj/" + name + ".gkp");
  wb::CProjectDoc doc;
  doc.SetProjectPath(path);
  for (const std::string& e : entries) {
    Write("proj/" + e, "program\nendprogram\n");
    doc.AddFile(e, "", false);
  }
  EXPECT_TRUE(doc.SaveProject());
  return path;
}

wb::CWorkbenchApp& WorkbenchTest::Start(const std::vector<std::string>& args) {
  welcomeShown_ = false;
  app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Path("bin"), false});
  // Without a stored setting the default 1 counts, so a fresh folder expects the welcome dialog;
  // an argument containing ".gkp" rules it out. The handler is set before InitInstance, since a
  // modal dialog would hold that call until it is closed.
  bool welcome = wb::Profile::GetInt("Window", "StartWindowShow", 1) != 0;
  bool fileGiven = false;
  for (const std::string& a : args) fileGiven |= a.find(".gkp") != std::string::npos;
  if (welcome && !fileGiven)
    qeltest::when_modal([this](QWidget* w) {
      welcomeShown_ = qobject_cast<wb::CWelcomeDlg*>(w) != nullptr;
      qobject_cast<QDialog*>(w)->reject();
    });
  EXPECT_TRUE(app_->InitInstance(args));
  return *app_;
}

void WorkbenchTest::Stop() {
  // Makes a second call harmless, as when a test stops the application itself and TearDown
  // follows.
  if (!app_) return;
  if (app_->frame()) app_->frame()->close();
  app_.reset();
}

void WorkbenchTest::UseOwnRunFolder() {
  std::filesystem::create_directories(Path("run"));
  std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
  setenv("QEL_RUNDIR", Path("run").c_str(), 1);
}

ProgramEditView* WorkbenchTest::Open(const std::string& name) {
  if (!app_->OpenFile(Path(name))) return nullptr;
  // The recording editor's view is a plain QPlainTextEdit, so the cast gives null for it even
  // though the file opened.
  return dynamic_cast<ProgramEditView*>(app_->frame()->ActiveDocument()->view());
}

// Null unless the view's direct parent is the MDI window.
QMdiSubWindow* WorkbenchTest::Window(QWidget* view) { return qobject_cast<QMdiSubWindow*>(view->parentWidget()); }

std::vector<QString> WorkbenchTest::BoxTexts() const {
  std::vector<QString> texts;
  for (const qeltest::Box& b : boxes()) texts.push_back(b.text);
  return texts;
}

}  // namespace wbtest
