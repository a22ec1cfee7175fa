/*
 * Turns menu and tree commands into build requests and serves as host to the driver and the
 * sequence that carry them out. OnCommand picks the target, the whole project or the selected
 * entry, and hands it to the sequence. Driver and sequence call back through the host methods to
 * save documents, write output, wait for processes and start the debugger. SetProject must reach
 * both, as each is given the project separately.
 */
#include "build_controller.h"

#include <QSocketNotifier>

#include "main_frame.h"
#include "output_bar.h"
#include "platform/debug.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "project_bar.h"
#include "shell_services.h"
#include "wbproject/project_doc.h"
#include "wbshell/user_defaults.h"
#include "workbench_app.h"

namespace wb {

// The sequence is built on the driver, so driver_ must stay declared before sequence_.
CBuildController::CBuildController(CWorkbenchApp& app, std::string programDir)
    : app_(app), driver_(*this, std::move(programDir)), sequence_(driver_, *this) {}

// The notifiers go before the driver closes the processes they watch.
CBuildController::~CBuildController() { qDeleteAll(findChildren<QSocketNotifier*>()); }

void CBuildController::SetProject(CProjectDoc* project) {
  driver_.SetProject(project);
  sequence_.SetProject(project);
}

// Without a project the entry is empty, but the target is still marked as the whole project.
BuildTarget CBuildController::WholeProject() const {
  CProjectDoc* project = app_.project();
  return {project ? project->tree().root().entry : std::string(), true};
}

// No tree, no selection and the root entry all mean the whole project. Selecting the root thus
// gives {root, true}, not {root, false}.
BuildTarget CBuildController::Selection() const {
  CProjectTreeCtrl* tree = app_.frame()->projectBar()->tree();
  std::string entry = tree ? tree->GetSelectedEntry().toStdString() : std::string();
  if (entry.empty() || entry == WholeProject().entry) return WholeProject();
  return {entry, false};
}

bool CBuildController::RunSettingsReady() {
  std::string missing = MissingRunSettings();
  if (!missing.empty()) MessageBox(0, missing.c_str(), "workbench", MB_OK | MB_ICONERROR);
  return missing.empty();
}

// Returns whether the command belongs here, not whether it worked: a run refused for missing
// settings still returns true, because the user has already been told.
bool CBuildController::OnCommand(int command) {
  bool run = command == kCmdRunProject || command == kCmdRunApplication || command == kCmdTreeRun;
  if (run && !RunSettingsReady()) return true;
  switch (command) {
    case kCmdCompileProject: sequence_.OnCompile(WholeProject()); return true;
    case kCmdRunProject: sequence_.OnRun(WholeProject()); return true;
    case kCmdDebugProject: sequence_.OnDebug(WholeProject()); return true;
    case kCmdCompileApplication:
    case kCmdTreeCompile: sequence_.OnCompile(Selection()); return true;
    case kCmdRunApplication:
    case kCmdTreeRun: sequence_.OnRun(Selection()); return true;
    case kCmdDebugApplication:
    case kCmdTreeDebug: sequence_.OnDebug(Selection()); return true;
    case kCmdStopRunning: CBuildManager::StopRuntime(); return true;
    default: return false;
  }
}

void CBuildController::AddOutputLine(const std::string& line) {
  app_.frame()->AddOutputLine(QString::fromStdString(line));
}

// Qt calls back once the process's descriptor becomes readable. The notifier is a child of the
// controller, which is how the destructor finds those still waiting.
void CBuildController::WhenEnded(HANDLE process, std::function<void()> done) {
  auto* notifier = new QSocketNotifier(plat::KernelObjectFd(process), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [notifier, done = std::move(done)] {
    // The descriptor stays readable, so the notifier would fire again if left enabled. It is
    // inside its own signal here, hence deleteLater() rather than delete.
    notifier->setEnabled(false);
    notifier->deleteLater();
    done();
  });
}

// Queued even on the same thread: the call runs from the event loop, after the current code has
// returned.
void CBuildController::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// Saves the project first, then its modified documents, and stops at the first failure; what was
// saved by then stays saved. Modified documents outside the project are left alone.
bool CBuildController::SaveDocuments() {
  CProjectDoc* project = app_.project();
  if (!project || !app_.SaveProject()) return false;
  for (ProgramDocument* doc : app_.frame()->documents()) {
    // Cuts off the folder: "/p/main.q" gives "main.q". Without a '/', find_last_of returns npos,
    // and npos + 1 is 0, so the whole path is kept.
    std::string name = doc->path().substr(doc->path().find_last_of('/') + 1);
    bool inProject = false;
    for (const std::string& entry : project->entries()) inProject |= plat::IEquals(entry, name);
    if (inProject && doc->modified() && !doc->Save(doc->path())) return false;
  }
  return true;
}

// Does nothing when the program has no open window.
void CBuildController::ClearErrorMarks(const std::string& name) {
  if (ProgramDocument* doc = app_.frame()->FindDocument(DocType::Program, name)) {
    doc->ClearErrorMarks();
    doc->view()->update();
  }
}

void CBuildController::ReadErrorFile(const std::string& name) {
  if (ProgramDocument* doc = app_.frame()->FindDocument(DocType::Program, name)) {
    doc->ReadErrorFile();
    doc->view()->update();
  }
}

// With a project, the sequence decides what follows; without one, only the closing lines are
// written.
void CBuildController::CompilationComplete() {
  if (app_.project()) {
    sequence_.OnCompilationComplete();
    return;
  }
  for (const char* line : {" ", "Compilation Complete", " "}) AddOutputLine(line);
}

void CBuildController::StepFailed() { sequence_.Abandon(); }

void CBuildController::StartDebugging(const std::string& program) {
  if (DebuggerClient* debugger = Debugger()) debugger->StartDebugging(program);
}

void CBuildController::RunningChanged(bool running) { app_.SetBusy(running); }

void CBuildController::ResetOutput() {
  app_.frame()->outputBar()->ResetList();
  app_.frame()->ShowOutputBar();
}

bool CBuildController::OutputHasErrors() { return app_.frame()->outputBar()->HasErrors(); }

}  // namespace wb
