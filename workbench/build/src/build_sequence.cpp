/*
 * Turns the compile, run and debug commands for a program or a whole project into a series of
 * single compiles. A project's programs wait in queue_; the driver takes one, and each
 * OnCompilationComplete starts the next until the queue is empty. Flags set at the start then
 * decide whether a run or the debugger follows, provided the output shows no errors. A new command
 * is accepted only when both this sequence and the driver are idle.
 */
#include "wbbuild/build_sequence.h"

#include "linedb/ado_connection.h"
#include "linedb/ado_recordset.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "wbbuild/build_manager.h"
#include "wbproject/project_doc.h"

namespace wb {
namespace {

constexpr const char kMasterSuffix[] = "_master.ks";
constexpr const char kTrunkTable[] = "LineAssignment";

bool IsProgram(const std::string& entry) { return plat::Lower(entry).find(".ks") != std::string::npos; }

}  // namespace

// Whatever was queued or planned belongs to the former project and is dropped with it.
void CBuildSequence::SetProject(CProjectDoc* project) {
  project_ = project;
  queue_.clear();
  runMode_ = runAtEnd_ = debug_ = false;
}

bool CBuildSequence::Idle() const { return project_ && !active() && !driver_.busy() && !driver_.running(); }

// Needs an open project. A base name "demo" gives "demo_master.ks".
std::string CBuildSequence::MasterProgram() const { return project_->projectBaseName() + kMasterSuffix; }

// Takes the direct children of the root, in tree order, and adds to the queue without clearing it.
void CBuildSequence::QueuePrograms() {
  for (const TreeNode& child : project_->tree().root().children)
    if (IsProgram(child.entry)) queue_.push_back(child.entry);
}

bool CBuildSequence::CompileNext(bool header) {
  if (queue_.empty()) return false;
  std::string next = queue_.front();
  // Taken off before the compile starts, so a program the driver refuses is not tried again.
  queue_.pop_front();
  return driver_.Compile(next, runMode_, false, header);
}

bool CBuildSequence::OnCompile(const BuildTarget& target) { return Idle() && StartCompile(target); }

// Expects the caller to have checked Idle. debug_ is left as it is, because OnDebug sets it just
// before coming here.
bool CBuildSequence::StartCompile(const BuildTarget& target) {
  runMode_ = false;
  target_ = target;
  host_.ResetOutput();
  if (target.projectNode) QueuePrograms();
  bool started = target.projectNode ? CompileNext(true) : driver_.Compile(target.entry, false, false, true);
  if (!started) Abandon();
  return started;
}

bool CBuildSequence::OnRun(const BuildTarget& target) {
  if (!Idle()) return false;
  runMode_ = true;
  runAtEnd_ = false;
  target_ = target;
  host_.ResetOutput();
  // For a single program the driver itself starts the run after a compile without errors. For a
  // project runMode_ is false, so no program runs on its own, and runAtEnd_ starts the master
  // program after the last one.
  if (!target.projectNode) return driver_.Compile(target.entry, true, false, true);
  runMode_ = false;
  runAtEnd_ = true;
  QueuePrograms();
  bool started = CompileNext(true);
  if (!started) Abandon();
  return started;
}

bool CBuildSequence::OnDebug(const BuildTarget& target) {
  if (!Idle()) return false;
  debug_ = true;
  return StartCompile(target);
}

void CBuildSequence::OnCompilationComplete() {
  // With programs a, b and c, OnCompile starts a, the first call here starts b, the second c, and
  // the third finds the queue empty and closes the build. Errors in a do not keep b from being
  // compiled.
  if (!queue_.empty()) {
    // A program that cannot start ends the project's build here.
    if (!CompileNext(false)) Abandon();
    return;
  }
  host_.AddOutputLine(" ");
  host_.AddOutputLine("Compilation Complete");
  host_.AddOutputLine(" ");
  // The output was reset when the build began, so an error in an earlier program of the queue also
  // stops the run or the debugger.
  if (host_.OutputHasErrors()) {
    runAtEnd_ = debug_ = false;
    return;
  }
  if (runAtEnd_) {
    runAtEnd_ = false;
    if (HasTrunkAssignments())
      driver_.Run(MasterProgram());
    else
      MessageBox(0,
                 "There are no trunks configured to run this project.\n"
                 "Please use the Configure Trunks menu to assign applications.",
                 "workbench", MB_OK | MB_ICONERROR);
  }
  if (debug_) {
    debug_ = false;
    StartDebug();
  }
}

void CBuildSequence::Abandon() {
  queue_.clear();
  runAtEnd_ = debug_ = false;
}

void CBuildSequence::StartDebug() {
  queue_.clear();
  host_.StartDebugging(target_.projectNode ? MasterProgram() : target_.entry);
}

// False for no project, a database that does not open, an unreadable table and an empty one alike.
// IsEmpty is asked only if the records opened, and the answer is taken before they are closed.
bool CBuildSequence::HasTrunkAssignments() const {
  if (!project_) return false;
  linedb::CAdoConnection connection;
  if (!connection.Open(project_->DatabasePath(), true)) return false;
  linedb::CAdoRecordset records;
  // A table that cannot be read holds no assignment the run could use.
  bool any = records.Open(connection, std::string("Select * From ") + kTrunkTable) && !records.IsEmpty();
  records.Close();
  connection.Close();
  return any;
}

}  // namespace wb
