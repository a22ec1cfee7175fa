// The application: start-up (registration, settings, splash, main window,
// welcome), the current project, and the commands that act on the project
// and on the programs the workbench starts. The build and run commands go
// to the build driver through 'buildCommand'.
#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wbproject/project_doc.h"
#include "wbshell/child_programs.h"
#include "wbshell/commands.h"
#include "wbshell/doc_types.h"
#include "wbshell/hide_ui.h"

namespace wb {

class CBuildController;
class CMainFrame;
class CShellOpenService;
class CRecentFileMenu;
class ProgramDocument;

struct AppOptions {
  // Where the programs the workbench starts are: the running program's folder.
  std::string programDir;
  bool splash = true;
  // One workbench per user and display: a second start hands its files to
  // the running one and ends. Off for windows that tests start side by side.
  bool shellOpen = false;
};

class CWorkbenchApp : public QObject {
  Q_OBJECT
 public:
  explicit CWorkbenchApp(AppOptions options = {});
  ~CWorkbenchApp() override;

  // False ends the program: a start-up failure, the register-only switch
  // once the file types are registered, or a second start once the running
  // workbench has its files; exitCode() is then the program's.
  bool InitInstance(const std::vector<std::string>& args);
  int exitCode() const { return exitCode_; }

  CMainFrame* frame() const { return frame_; }
  CBuildController* build() const { return build_.get(); }
  CProjectDoc* project() const { return project_.get(); }
  const std::string& installDirectory() const { return installDir_; }
  CHideUI& hideUI() { return hideUI_; }
  ShellState state() const;

  void OnCommand(int command);
  // A project file opens as the project, any other as a document; one
  // already open is activated. The path is taken from the current folder.
  bool OpenFile(const std::string& path);
  // A file that cannot be read is reported with the reason; null then.
  ProgramDocument* OpenDocument(const std::string& path, DocType type);
  bool OpenProject(const std::string& path);
  // False when the project refused to close.
  bool CloseProject();
  // The save prompt of a modified project; false when it was cancelled.
  bool QueryCloseProject();
  void New(bool projectPreselected);
  bool SaveProject();

  // The build driver's busy flag and the debugger's state.
  void SetBusy(bool busy);
  void SetDebugging(bool debugging);
  // The build, run and option commands of the menus and the tree.
  std::function<void(int command)> buildCommand;

 private:
  void ShowWelcome();
  // False when another workbench serves this display: the files went to it.
  bool ServeShellOpen(const std::vector<std::string>& files);
  void BringToFront();
  bool NewProject(const std::string& location, const std::string& name);
  bool NewProgram(const std::string& location, const std::string& name, bool addToProject);
  bool NewText(const std::string& location, const std::string& name);
  void ShowTree();
  // Runs a change of the project's list with the tree's expanded state kept.
  void ChangeProject(const std::function<void(CProjectDoc&)>& change);
  void OnTreeCommand(int command);
  void OpenTreeEntry(const QString& entry);
  void InsertFiles(const std::string& filter, const char* title, bool projectOnly, bool lockType);
  void AddPlugins();
  void DeleteSelected();
  void OpenDialog();
  void LaunchPhone();
  void StartSettingsEditor();
  std::string Program(const std::string& name) const;
  std::unique_ptr<CProjectDoc> NewDocument();

  AppOptions options_;
  CMainFrame* frame_ = nullptr;
  CRecentFileMenu* recent_ = nullptr;  // in the frame's File menu
  std::unique_ptr<CProjectDoc> project_;
  CHideUI hideUI_;
  std::unique_ptr<PhoneLauncher> phone_;
  std::unique_ptr<CBuildController> build_;
  std::unique_ptr<CShellOpenService> shellOpen_;
  int exitCode_ = 0;
  std::string installDir_;
  bool busy_ = false;
  bool debugging_ = false;
  bool newProject_ = false;
};

}  // namespace wb
