// The build and run commands of the menus and the project tree, over the
// build driver and the project's build sequence: it tells them when a step's
// program has ended (a notifier on the process, on the window thread), and
// gives them the Output window, the open program documents and the debugger.
#pragma once
#include <QObject>
#include <memory>
#include <string>

#include "wbbuild/build_host.h"
#include "wbbuild/build_manager.h"
#include "wbbuild/build_sequence.h"

namespace wb {

class CProjectDoc;
class CWorkbenchApp;

class CBuildController : public QObject, public BuildHost, public SequenceHost {
  Q_OBJECT
 public:
  CBuildController(CWorkbenchApp& app, std::string programDir);
  ~CBuildController() override;

  void SetProject(CProjectDoc* project);
  // The compile, run and debug commands; false for any other command.
  bool OnCommand(int command);
  // False, after a message naming it, when a run lacks its device settings.
  static bool RunSettingsReady();

  CBuildManager& driver() { return driver_; }
  CBuildSequence& sequence() { return sequence_; }

  // BuildHost and SequenceHost.
  void AddOutputLine(const std::string& line) override;
  void WhenEnded(HANDLE process, std::function<void()> done) override;
  void Post(std::function<void()> call) override;
  bool SaveDocuments() override;
  void ClearErrorMarks(const std::string& name) override;
  void ReadErrorFile(const std::string& name) override;
  void CompilationComplete() override;
  void StepFailed() override;
  void StartDebugging(const std::string& program) override;
  void RunningChanged(bool running) override;
  void ResetOutput() override;
  bool OutputHasErrors() override;

 private:
  BuildTarget Selection() const;
  BuildTarget WholeProject() const;

  CWorkbenchApp& app_;
  CBuildManager driver_;
  CBuildSequence sequence_;
};

}  // namespace wb
