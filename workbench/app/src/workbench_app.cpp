/*
 * Carries out the workbench's commands over the main window, the open project, the builds and the
 * debugger. InitInstance first settles whether another workbench takes the files, then reads the
 * settings, builds and wires the window and opens the named files in it. Menu commands arrive in
 * OnCommand and tree commands in OnTreeCommand, and both pass what they don't handle to
 * buildCommand. OpenFile sends projects and other documents their separate ways. project_ is null
 * while no project is open, and the build controller holds a plain pointer to it, so every change
 * of project must also go through SetProject.
 */
#include "workbench_app.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <filesystem>

#include "about_dialog.h"
#include "build_controller.h"
#include "child_watch.h"
#include "delete_app_dialog.h"
#include "file_dialogs.h"
#include "file_drop.h"
#include "help.h"
#include "main_frame.h"
#include "message_dialog.h"
#include "new_dialog.h"
#include "options_sheet.h"
#include "output_bar.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"
#include "project_bar.h"
#include "recent_file_menu.h"
#include "runtime_log.h"
#include "save_prompt.h"
#include "shell_open_service.h"
#include "shell_services.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/file_identity.h"
#include "wbhelpers/project_files.h"
#include "wbproject/new_project.h"
#include "wbshell/command_line.h"
#include "wbshell/doc_types.h"
#include "wbshell/file_types.h"
#include "wbshell/installation.h"
#include "wbshell/new_file.h"
#include "wbshell/profile.h"
#include "wbshell/tree_menu.h"
#include "wbshell/tree_state.h"
#include "wbshell/user_defaults.h"
#include "installation/installation_values.h"
#include "welcome_dialog.h"

namespace wb {
namespace {

constexpr const char kWindow[] = "Window";
constexpr const char kNotFound[] = "NotFound";
constexpr int kSplashMs = 2000;
// A running workbench answers at once unless it hangs.
constexpr int kHandOverMs = 30000;
constexpr const char kInsertFilter[] =
    "Project Files (*.ks; *.dll)|*.ks; *.dll|Application Files (*.fun; *.inc; *.dec; *.kl)|*.fun; *.inc; *.dec; "
    "*.kl||";
constexpr const char kProjectFilesFilter[] = "Project Files (*.ks; *.dll)|*.ks; *.dll||";
constexpr const char kApplicationFilter[] =
    "QEL Function (*.fun)|*.fun;|QEL Function (*.inc)|*.inc;|QEL Function (*.dec)|*.dec;|QEL Library "
    "(*.kl)|*.kl;|Text File (*.txt)|*.txt||";
constexpr const char kPluginFilter[] = "RLLs (*.dll)|*.dll;||";

void Warn(const std::string& text) { MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONWARNING); }
void Fail(const std::string& text) { MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR); }

// The part must be given in lower case, since only the text is lowered. It may stand anywhere in
// the text, not just at its end.
bool Has(const std::string& text, const char* part) { return plat::Lower(text).find(part) != std::string::npos; }

std::string StartDirectory(const std::string& installDir) {
  // The marker is returned when nothing is stored, and the Projects folder of the installation
  // then takes its place.
  std::string saved = Profile::GetString(kWindow, "Directory", kNotFound);
  return saved == kNotFound ? plat::JoinPath(installDir, "Projects") : saved;
}

// The one name of a file the user named from the current folder, found
// without regard to case as the file types' names are.
std::string FullPath(const std::string& named) {
  const std::string found = plat::ResolvePath(named);
  return CanonicalPath(found.empty() ? named : found);
}

}  // namespace

CWorkbenchApp::CWorkbenchApp(AppOptions options) : options_(std::move(options)) {
  if (options_.programDir.empty()) options_.programDir = ProgramDirectory();
  // The root is the folder above the programs: with the programs in /opt/wb/bin it is /opt/wb.
  qelinstall::SetInstallationRoot(plat::DirName(options_.programDir));
  phone_ = std::make_unique<PhoneLauncher>(Program("phonesim"));
}

CWorkbenchApp::~CWorkbenchApp() {
  // Closed while the window still exists, because the document's confirmRemoveProgram callback
  // uses frame_ as the parent of its question.
  if (project_) project_->OnCloseDocument();
  delete frame_;
}

std::unique_ptr<CProjectDoc> CWorkbenchApp::NewDocument() {
  auto doc = std::make_unique<CProjectDoc>();
  // frame_ is read when the question is asked, not when the document is made.
  doc->confirmRemoveProgram = [this](const std::string&) { return ConfirmRemoveProgram(frame_); };
  return doc;
}

std::string CWorkbenchApp::Program(const std::string& name) const { return plat::JoinPath(options_.programDir, name); }

bool CWorkbenchApp::InitInstance(const std::vector<std::string>& args) {
  PinWindowsDirectory();
  CommandLine line = ParseCommandLine(args);
  // A second start only hands its files over.
  if (!line.registerOnly && options_.shellOpen && !ServeShellOpen(line.files)) return false;
  installDir_ = ReadInstallDirectory();
  // Needs installDir_ from the line above, and comes before the profile is read for the welcome
  // box further down.
  SeedUserSettings(installDir_);
  if (line.registerOnly) {
    if (!RegisterFileTypes(plat::ExecutablePath())) Fail("The workbench's file types could not be registered.");
    // A start that only registers the file types ends here in either case; InitInstance returns
    // false without a window having been made.
    return false;
  }
  UpdateFileTypes(plat::ExecutablePath());
  QSplashScreen* splash = options_.splash ? CreateSplash() : nullptr;
  if (splash) splash->show();

  frame_ = new CMainFrame;
  frame_->onCommand = [this](int command) { OnCommand(command); };
  frame_->shellState = [this] { return state(); };
  frame_->queryClose = [this] { return QueryCloseProject(); };
  // The menu gets a callback that reports whether the file opened, unlike the drop handler below,
  // which ignores the result.
  recent_ = new CRecentFileMenu(frame_->action(kCmdExit), [this](const std::string& path) { return OpenFile(path); });
  AcceptDroppedFiles(frame_, [this](const std::string& path) { OpenFile(path); });
  InstallWorkbenchMessageDialog(frame_);
  build_ = std::make_unique<CBuildController>(*this, options_.programDir);
  // Kept as a function so OnCommand and OnTreeCommand can hand over commands without knowing the
  // build controller.
  buildCommand = [this](int command) { build_->OnCommand(command); };
  connect(frame_->outputBar(), &COutputBar::errorLineChosen, this, [this](const QString& text) {
    // The project is looked up when the line is chosen; without one the folder is empty.
    frame_->GoToError(text, project_ ? project_->projectDir() : std::string());
  });
  CProjectBar* bar = frame_->projectBar();
  connect(bar, &CProjectBar::treeCommand, this, &CWorkbenchApp::OnTreeCommand);
  connect(bar, &CProjectBar::openEntry, this, &CWorkbenchApp::OpenTreeEntry);
  connect(bar, &CProjectBar::selectionChanged, frame_, &CMainFrame::UpdateCommands);
  // Without its settings for hidden commands the workbench does not start.
  if (!hideUI_.Init(plat::WindowsDirFile("QEL.INI"))) return false;
  frame_->ApplyHideUI(hideUI_);
  // Named from the folder the user started in, before a project moves it;
  // opened in the shown window, whose area places them. One that does not
  // open has been reported and the workbench stays.
  std::vector<std::string> files;
  for (const std::string& file : line.files) files.push_back(FullPath(file));
  frame_->ShowStored();
  for (const std::string& file : files) OpenFile(file);
  // Brings the commands into line with what the files just opened have changed.
  frame_->UpdateCommands();
  if (splash) {
    splash->finish(frame_);
    // finish closes the splash once the window is up; this timer then frees the object. With the
    // splash as the receiver, nothing is called if it has gone by then.
    QTimer::singleShot(kSplashMs, splash, &QObject::deleteLater);
  }
  // Shown by default on a first start, when the setting is not stored yet, but not when the
  // command line named a file.
  if (Profile::GetInt(kWindow, "StartWindowShow", 1) != 0 && !line.fileGiven) ShowWelcome();
  return true;
}

bool CWorkbenchApp::ServeShellOpen(const std::vector<std::string>& named) {
  // Handed files wait for the main window and for any dialog up in it.
  shellOpen_ = std::make_unique<CShellOpenService>(
      [this](const std::string& path) {
        // OpenFile uses frame_ without a test, so the window must exist here.
        if (frame_) OpenFile(path);
      },
      [this] {
        if (!frame_) return;
        BringToFront();
        // Already in front, it was not activated: a handed file that another
        // program changed is put to the user here.
        frame_->CheckFilesOnDisk();
      });
  // True means this process goes on to build its window, as the one serving the display or on its
  // own. False means another workbench has the display and this start ends.
  switch (shellOpen_->Serve()) {
    case ShellOpenServer::Claim::Served: return true;
    case ShellOpenServer::Claim::Failed:
      // Without a runtime folder of the user's own this one runs alone.
      shellOpen_.reset();
      return true;
    case ShellOpenServer::Claim::Taken: break;
  }
  shellOpen_.reset();
  std::vector<std::string> files;
  // Resolved in this process, since the running workbench has a current folder of its own and
  // would look for a relative name there.
  for (const std::string& file : named) files.push_back(FullPath(file));
  if (!HandOver(CShellOpenService::Display(), files, kHandOverMs)) {
    Fail("The workbench already running on this display did not answer; the files were not opened.");
    // InitInstance returns false after a good hand-over too, so this code is what tells the failed
    // one apart.
    exitCode_ = 1;
  }
  return false;
}

void CWorkbenchApp::BringToFront() {
  // Raising and activating do not restore a minimised window, so that comes first.
  if (frame_->isMinimized()) frame_->showNormal();
  frame_->raise();
  frame_->activateWindow();
}

void CWorkbenchApp::ShowWelcome() {
  CWelcomeDlg welcome(frame_);
  int result = welcome.exec();
  // Cancel leaves the setting as it was, whatever the box says.
  if (result == QDialog::Accepted) Profile::WriteInt(kWindow, "StartWindowShow", welcome.doNotShowAgain() ? 0 : 1);
  // Done on Cancel as well. The project dialog below opens in the current folder, so this must
  // come before it.
  QDir::setCurrent(QString::fromStdString(StartDirectory(installDir_)));
  if (result != QDialog::Accepted) return;
  switch (welcome.choice()) {
    case CWelcomeDlg::kOpenProject: {
      QFileDialog dialog(frame_, "Select a Project", QDir::currentPath());
      dialog.setOption(QFileDialog::DontUseNativeDialog);
      dialog.setFileMode(QFileDialog::ExistingFiles);
      dialog.setNameFilters(NameFilters(kProjectFilter));
      if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles()) OpenFile(file.toStdString());
      break;
    }
    // The argument has the New dialog come up with a project preselected.
    case CWelcomeDlg::kNewProject: New(true); break;
    case CWelcomeDlg::kTutorial: ShowHelp(kHelpTutorial); break;
  }
}

// Builds a fresh snapshot on every call; nothing is cached, so the commands follow whatever the
// debugger, the project and the tree say at that moment.
ShellState CWorkbenchApp::state() const {
  ShellState s;
  s.busy = busy_;
  s.debugging = debugging_;
  if (const DebuggerClient* debugger = Debugger()) {
    s.tasksWindowShown = debugger->TasksWindowVisible();
    s.watchShown = debugger->WatchVisible();
    s.debugSourcesOpen = debugger->SourcesOpen();
    s.debugSourceSelected = debugger->SourceSelected();
  }
  // Without a project the remaining fields keep their defaults.
  if (!project_) return s;
  s.projectOpen = true;
  s.projectTitle = project_->title();
  s.runtimeLogExists = !RuntimeLogPath(project_->projectDir()).empty();
  // The window is tested because this may be asked for before there is one, and the tree because
  // the bar may have none.
  if (CProjectTreeCtrl* tree = frame_ ? frame_->projectBar()->tree() : nullptr) {
    s.selectedTreeText = tree->GetSelectedText().toStdString();
    // An application node stands for its program.
    if (!s.selectedTreeText.empty() && KindOfLabel(s.selectedTreeText) == NodeKind::Application)
      s.selectedTreeText = tree->GetSelectedEntry().toStdString();
  }
  return s;
}

void CWorkbenchApp::SetBusy(bool busy) {
  busy_ = busy;
  // The bar is locked by a build or by a debugging run. A build that ends during a run clears
  // busy_, yet the bar stays locked until debugging_ is cleared too.
  if (frame_) frame_->projectBar()->SetBusy(busy_ || debugging_);
  if (frame_) frame_->UpdateCommands();
}

void CWorkbenchApp::SetDebugging(bool debugging) {
  debugging_ = debugging;
  // Passes the value busy_ already has, to have the bar and the commands worked out again with the
  // new debugging_.
  SetBusy(busy_);
}

void CWorkbenchApp::OnCommand(int command) {
  DebuggerClient* debugger = Debugger();
  // When the user keeps the run going, the whole command is dropped, not just the stopping of the
  // debugger.
  if (StopsDebugging(command) && debugger && !debugger->StopDebuggingFirst()) return;
  switch (command) {
    case kCmdNew: New(newProject_); break;
    case kCmdOpen: OpenDialog(); break;
    case kCmdSaveProject: SaveProject(); break;
    case kCmdCloseProject: CloseProject(); break;
    case kCmdStopRunning: CBuildManager::StopRuntime(); break;
    case kCmdLaunchPhone: LaunchPhone(); break;
    case kCmdConfigureTrunks:
      if (!project_) break;
      // The line configuration runs as a separate program and is given just a path, so the project
      // is written out before it starts.
      SaveProject();
      if (HANDLE linecfg = StartLineConfig(Program("linecfg"), project_->DatabasePath()))
        CloseWhenEnded(this, linecfg);
      break;
    case kCmdRuntimeLog:
      if (project_) ShowRuntimeLog(*frame_, project_->projectDir());
      break;
    case kCmdOptions:
      // The sheet changes the project, so it stays shut during a build or a debugging run.
      if (project_ && !busy_ && !debugging_) CCellPropertySheet(*project_, frame_).exec();
      break;
    case kCmdAddFiles: InsertFiles(kInsertFilter, "Insert Files", false, true); break;
    case kCmdQelSettings: StartSettingsEditor(); break;
    case kCmdAbout: CAboutDlg(frame_).exec(); break;
    case kCmdStopDebugging: if (debugger) debugger->EndDebugging(); break;
    case kCmdVariablesWindow: if (debugger) debugger->OnViewVariables(); break;
    case kCmdTasksWindow: if (debugger) debugger->ToggleTasksWindow(); break;
    case kCmdCloseAllSources:
    case kCmdOpenSource:
    case kCmdExpandTasksTree:
    case kCmdExpandToTasks:
    case kCmdCollapseTasksTree: if (debugger) debugger->TasksCommand(command); break;
    case kCmdBreakpoints: if (debugger) debugger->ShowBreakpointsDialog(); break;
    case kCmdLoadTask: if (debugger) debugger->ShowLoadTaskDialog(); break;
    case kCmdAutoBreakpoints: if (debugger) debugger->ShowAutoBreakpointsDialog(); break;
    case kCmdRefreshTasks: if (debugger && debugging_) debugger->RefreshTasks(); break;
    default:
      if (buildCommand && project_) buildCommand(command);
      break;
  }
}

void CWorkbenchApp::LaunchPhone() {
  // Compared with the handle after Launch: when a phone was already running and the handle is the
  // same, no second watch is set on it.
  HANDLE before = phone_->running();
  if (!phone_->Launch()) return;
  // A phone started now is reaped as it ends.
  if (HANDLE started = phone_->running(); started && started != before)
    WhenProcessEnds(this, started, [this] { phone_->running(); });
}

void CWorkbenchApp::OpenDialog() {
  // Starts where the last one was left.
  const std::string last = Profile::GetString(kWindow, "Directory", kNotFound);
  // The stored folder may have been removed since; the dialog then starts in the current folder.
  const bool known = last != kNotFound && std::filesystem::is_directory(last);
  QFileDialog dialog(frame_, "Select a File", known ? QString::fromStdString(last) : QDir::currentPath());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(NameFilters(kOpenFilter));
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  // The first file is enough, as the files chosen together come from one folder.
  if (!files.isEmpty())
    Profile::WriteString(kWindow, "Directory", CanonicalPath(QFileInfo(files.front()).absolutePath().toStdString()));
  for (const QString& file : files) OpenFile(file.toStdString());
}

bool CWorkbenchApp::OpenFile(const std::string& named) {
  const std::string path = FullPath(named);
  // A name whose type is not known gives null and is opened as a program document.
  const DocTypeInfo* type = DocTypeForFile(path);
  bool ok = false;
  if (type && type->type == DocType::Project) {
    ok = OpenProject(path);
    frame_->ApplyHideUI(hideUI_);
  } else {
    ok = OpenDocument(path, type ? type->type : DocType::Program) != nullptr;
  }
  // A file that failed to open stays out of the recent list.
  if (ok) recent_->Add(path);
  return ok;
}

ProgramDocument* CWorkbenchApp::OpenDocument(const std::string& named, DocType type) {
  const std::string path = FullPath(named);
  // A document already open skips the read test, so its window can still be brought up when the
  // file has since gone.
  if (!frame_->FindFile(path))
    if (int error = ReadError(path)) {
      Warn(plat::Format("Unable to open %s: %s.", path.c_str(), FileErrorText(error).c_str()));
      return nullptr;
    }
  ProgramDocument* doc = frame_->OpenDocument(path, type);
  // Each document type brings its menus: the hidden ones go again.
  frame_->ApplyHideUI(hideUI_);
  return doc;
}

bool CWorkbenchApp::OpenProject(const std::string& path) {
  // Opening the project that is already open just shows its bar; loading it again would throw away
  // unsaved changes.
  if (project_ && SameFile(path, project_->pathName())) {
    frame_->projectBar()->show();
    frame_->projectBar()->raise();
    return true;
  }
  // Read before the open project closes: a file that does not load leaves
  // that project as it was.
  auto doc = NewDocument();
  if (!doc->OnOpenDocument(path)) return false;
  // The user can refuse here. The newly read document is then discarded and the old project stays.
  if (project_ && !CloseProject()) return false;
  frame_->outputBar()->ResetList();
  // Again, now with the damaged-file report the model leaves to the window.
  LoadTreeState(doc->tree().root(), doc->pathName());
  project_ = std::move(doc);
  // Must follow the move: doc is empty by now and project_ owns the document.
  build_->SetProject(project_.get());
  // Relative names, and dialogs that open in the current folder, start from the project from here
  // on.
  QDir::setCurrent(QString::fromStdString(project_->projectDir()));
  // The next Open starts in this project's folder.
  Profile::WriteString(kWindow, "Directory", project_->projectDir());
  ShowTree();
  frame_->projectBar()->show();
  frame_->UpdateTitle();
  frame_->UpdateCommands();
  return true;
}

bool CWorkbenchApp::SaveProject() {
  if (!project_) return false;
  // Which nodes are expanded is known to the tree widget. It is copied into the model first, or
  // SaveTreeState would write the state of the last copy.
  frame_->projectBar()->TakeExpanded(project_->tree().root());
  SaveTreeState(project_->tree().root(), project_->pathName());
  return project_->SaveProject();
}

bool CWorkbenchApp::QueryCloseProject() {
  // True lets the close go on, and that includes having no project. The callback is this class's
  // SaveProject, so the tree's state is stored along with the project.
  return !project_ || SaveModifiedProject(project_->pathName(), project_->modified(), [this] { return SaveProject(); });
}

bool CWorkbenchApp::CloseProject() {
  if (!project_) return true;
  // Both questions come before anything is taken down, so a refusal at either leaves the project
  // open. Changed documents are asked about first.
  if (!frame_->SaveAllModified() || !QueryCloseProject()) return false;
  // The expanded nodes must be read before DeleteTree below empties the bar.
  frame_->projectBar()->TakeExpanded(project_->tree().root());
  SaveTreeState(project_->tree().root(), project_->pathName());
  // The build controller lets go of the project before reset frees it; otherwise it would be left
  // with a dangling pointer.
  build_->SetProject(nullptr);
  project_->OnCloseDocument();
  project_.reset();
  frame_->projectBar()->DeleteTree();
  frame_->CloseAllDocuments();
  frame_->outputBar()->ResetList();
  frame_->UpdateTitle();
  frame_->UpdateCommands();
  return true;
}

void CWorkbenchApp::ShowTree() { frame_->projectBar()->ShowTree(project_->tree().root()); }

// The single way to edit the tree's contents. The expanded nodes are stored before the change
// because ShowTree rebuilds the view from the model; without that, nodes the user had opened since
// the last copy would close.
void CWorkbenchApp::ChangeProject(const std::function<void(CProjectDoc&)>& change) {
  if (!project_) return;
  frame_->projectBar()->TakeExpanded(project_->tree().root());
  SaveTreeState(project_->tree().root(), project_->pathName());
  change(*project_);
  ShowTree();
  frame_->UpdateCommands();
}

void CWorkbenchApp::New(bool projectPreselected) {
  for (;;) {
    // Read anew on every turn of the loop: a NewProject that fails after CloseProject has left no
    // project open, and the next dialog must not offer the old one.
    QString dir = project_ ? QString::fromStdString(project_->projectDir()) : QString();
    QString title = project_ ? QString::fromStdString(project_->title()) : QString();
    CNewDialog dialog(frame_, projectPreselected, dir, title);
    if (dialog.exec() != QDialog::Accepted) return;
    NewChoice c = dialog.choice();
    std::string location = plat::NormalizeSeparators(c.location.toStdString());
    std::string name = c.name.toStdString();
    bool done = false;
    switch (c.type) {
      case NewType::Project: done = NewProject(location, name); break;
      // A program meant for the project goes into the project's folder, whatever location was
      // typed. Without an open project, the wish to add it is ignored.
      case NewType::Program: done = NewProgram(project_ && c.addToProject ? project_->projectDir() : location, name,
                                               c.addToProject && project_);
        break;
      case NewType::Text: done = NewText(location, name); break;
    }
    // A refused name or a failed creation brings the dialog back; success or Cancel ends the loop.
    if (done) return;
  }
}

bool CWorkbenchApp::NewProject(const std::string& location, const std::string& name) {
  std::string path = CanonicalPath(NewProjectPath(location, name));
  // Checked before the open project is closed, so a name that is taken costs the user nothing.
  std::string conflict = NewProjectConflict(path);
  if (!conflict.empty()) {
    Warn(conflict);
    return false;
  }
  if (!CloseProject()) return false;
  auto doc = NewDocument();
  if (!CreateNewProject(*doc, path, installDir_)) return false;
  Profile::WriteString(kWindow, "Directory", doc->projectDir());
  // A run on the simulated line needs its device profile (Run names it when
  // missing) and a phone that the line starts: the installation's.
  EnsureSimulatedLineProfile(Program("ivr-profile"));
  EnsureSimulatedPhone(Program("phonesim"));
  project_ = std::move(doc);
  build_->SetProject(project_.get());
  // Saves the document directly and not through this class's SaveProject, which would first read
  // the expanded nodes from a bar that does not show this tree yet.
  project_->SaveProject();
  recent_->Add(project_->pathName());
  QDir::setCurrent(QString::fromStdString(project_->projectDir()));
  ShowTree();
  frame_->projectBar()->show();
  frame_->UpdateTitle();
  return true;
}

bool CWorkbenchApp::NewProgram(const std::string& location, const std::string& name, bool addToProject) {
  // Without a name and a project the result is an untitled, empty window: no file is written and
  // the template is not used.
  if (name.empty() && !addToProject) return frame_->NewDocument(DocType::Program, "") != nullptr;
  std::string path = NewFilePath(location, name, ".ks");
  // The chart's name matters only inside a project; elsewhere an empty path is passed to the
  // conflict test.
  std::string chart = addToProject ? NewFilePath(location, name, ".flw") : std::string();
  std::string conflict = NewProgramConflict(path, chart);
  if (!conflict.empty()) {
    Warn(conflict);
    return false;
  }
  // Opened without a path, which it gets from Save below once the template text is in.
  ProgramDocument* doc = frame_->NewDocument(DocType::Program, "");
  if (!doc) return false;
  // The template is the new program's text, shown from its first line.
  doc->SetText(kNewProgramText);
  if (!doc->Save(path)) return false;
  // The window is titled after the file it now belongs to.
  frame_->RefreshDocumentTitles();
  frame_->Activate(doc);
  if (addToProject)
    ChangeProject([&](CProjectDoc& p) { p.AddFile(plat::BaseName(path), p.tree().root().label, true); });
  return true;
}

bool CWorkbenchApp::NewText(const std::string& location, const std::string& name) {
  // An empty name gives an empty path, which skips the conflict test and opens an untitled
  // document.
  std::string path = name.empty() ? std::string() : plat::JoinPath(location, name);
  const std::string conflict = path.empty() ? std::string() : NewTextConflict(path);
  if (!conflict.empty()) {
    Warn(conflict);
    return false;
  }
  return frame_->NewDocument(DocType::Program, path) != nullptr;
}

void CWorkbenchApp::OnTreeCommand(int command) {
  switch (command) {
    // The flags are projectOnly and lockType. Here the project node is the single target and the
    // files must lie in the project's folder; the next case offers the selected node and leaves
    // the folder free.
    case kCmdTreeAddApplication: InsertFiles(kProjectFilesFilter, "Insert Files into Project", true, false); break;
    case kCmdTreeAddFile: InsertFiles(kApplicationFilter, "Insert Files into Application", false, false); break;
    case kCmdTreeAddPlugin: AddPlugins(); break;
    case kCmdTreeDelete: DeleteSelected(); break;
    default:
      if (buildCommand && project_) buildCommand(command);
      break;
  }
}

// The project's insert dialogs: 'projectOnly' offers the project node,
// a null filter the selected node, else the project and its programs.
void CWorkbenchApp::InsertFiles(const std::string& filter, const char* title, bool projectOnly, bool lockType) {
  if (!project_) return;
  QString root = QString::fromStdString(project_->tree().root().label);
  QStringList targets;
  if (projectOnly) {
    targets << root;
  } else if (!lockType) {
    targets << frame_->projectBar()->tree()->GetSelectedText();
  } else {
    targets << root;
    // Of the project's direct children, those with ".ks" in their label are offered as targets;
    // plug-ins and other files are passed over.
    for (const TreeNode& child : project_->tree().root().children)
      if (Has(child.label, ".ks")) targets << QString::fromStdString(child.label);
  }
  CDlgAddTo dialog(targets, filter, frame_);
  dialog.setWindowTitle(title);
  dialog.setDirectory(QString::fromStdString(project_->projectDir()));
  if (lockType) dialog.LockFileType();
  if (dialog.exec() != QDialog::Accepted) return;
  // True for both dialogs that offer the project node as a target.
  bool checkDir = projectOnly || lockType;
  QString chosenDir = QFileInfo(dialog.selectedFiles().value(0)).absolutePath();
  // Compared as QDir objects, so differences such as a trailing slash do not count. The first file
  // speaks for all, since they are chosen in one folder.
  if (checkDir && QDir(chosenDir) != QDir(QString::fromStdString(project_->projectDir()))) {
    Fail("Only files within the project's directory can be added to the project.");
    return;
  }
  std::string target = dialog.target().toStdString();
  ChangeProject([&](CProjectDoc& p) {
    // A name already in the project is reported and passed over while the rest still go in: of
    // three files with one known, two are added after one message.
    for (const QString& file : dialog.fileNames()) {
      std::string name = file.toStdString();
      if (p.FindItemByName(name))
        Fail(projectOnly ? std::string("The application already exists in the project.")
                         : plat::Format("%s conflicts with chart or workbench program already in the project.",
                                        name.c_str()));
      else
        p.AddFile(name, target, true);
    }
  });
}

void CWorkbenchApp::AddPlugins() {
  if (!project_) return;
  QFileDialog dialog(frame_, "Add an RLL", QString::fromStdString(project_->projectDir()));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(NameFilters(kPluginFilter));
  if (dialog.exec() != QDialog::Accepted) return;
  ChangeProject([&](CProjectDoc& p) {
    // Goes in with its full path, not the bare name InsertFiles uses, because a plug-in may be
    // chosen from any folder.
    for (const QString& file : dialog.selectedFiles()) p.AddFile(file.toStdString(), p.tree().root().label, true);
  });
}

void CWorkbenchApp::DeleteSelected() {
  CProjectTreeCtrl* tree = project_ ? frame_->projectBar()->tree() : nullptr;
  if (!tree) return;
  QModelIndex index = tree->currentIndex();
  if (!index.isValid()) return;
  // The entry and its children are copied as strings before the change, so the removal below does
  // not depend on a model index.
  std::string entry = tree->GetSelectedEntry().toStdString();
  std::vector<std::string> files;
  auto* model = frame_->projectBar()->model();
  for (int i = 0; i < model->rowCount(index); ++i) {
    std::string child = model->index(i, 0, index).data(Qt::UserRole + 1).toString().toStdString();
    // Children that are programs themselves are not put on the list of files to remove.
    if (!Has(child, ".ks")) files.push_back(child);
  }
  ChangeProject([&](CProjectDoc& p) {
    // The children go first, while the node they belong to is still there.
    for (const std::string& file : files) p.RemoveFile(file);
    p.RemoveFile(entry);
  });
}

void CWorkbenchApp::OpenTreeEntry(const QString& entryText) {
  if (!project_) return;
  QDir::setCurrent(QString::fromStdString(project_->projectDir()));
  std::string entry = entryText.toStdString();
  // The first extension found decides, and the type passed is the same for all five.
  for (const char* ext : {".ks", ".dec", ".inc", ".kl", ".fun"}) {
    if (!Has(entry, ext)) continue;
    OpenDocument(plat::JoinPath(project_->projectDir(), plat::NormalizeSeparators(entry)), DocType::Program);
    return;
  }
  // A text entry opens as a log file; an entry with none of these extensions, such as a plug-in,
  // does nothing.
  if (Has(entry, ".txt")) OpenDocument(plat::JoinPath(project_->projectDir(), entry), DocType::LogFile);
}

void CWorkbenchApp::StartSettingsEditor() {
  if (!project_) return;
  // The qualifier is needed: inside this class the plain name finds the member function, which
  // takes no arguments.
  HANDLE child = wb::StartSettingsEditor(Program("cfgtool"), project_->settingsPath());
  if (!child) return;
  // Waited for without stopping the windows; the settings are read again at its end.
  auto* poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, [this, poll, child] {
    // A timeout of 0 asks without waiting, so each tick returns at once while the editor is still
    // running.
    if (WaitForSingleObject(child, 0) != WAIT_OBJECT_0) return;
    CloseHandle(child);
    // Deleted later, because the timer is still emitting the signal that runs this code.
    poll->deleteLater();
    // Tested again, since the project may have been closed while the editor was up. If another was
    // opened meanwhile, that one reads its settings.
    if (project_) project_->ReadPluginSettings();
  });
  poll->start(100);
}

}  // namespace wb
