// The project's build sequence: a compile of one program, or of every
// program of the project one after the other (the next one each time the
// driver reports "Compilation Complete"), then the run of the project's
// master program or the debugger, unless the Output window shows an error.
#pragma once
#include <deque>
#include <string>

namespace wb {

class CBuildManager;
class CProjectDoc;

// What the sequence needs of the window: the Output window and the debugger.
class SequenceHost {
 public:
  virtual ~SequenceHost() = default;
  // Empties the Output window and shows it.
  virtual void ResetOutput() = 0;
  virtual void AddOutputLine(const std::string& line) = 0;
  // Whether any line of the Output window reports an error.
  virtual bool OutputHasErrors() = 0;
  virtual void StartDebugging(const std::string& program) = 0;
};

// The node a command acts on: the project node, or one of its entries.
struct BuildTarget {
  std::string entry;
  bool projectNode = false;
};

class CBuildSequence {
 public:
  CBuildSequence(CBuildManager& driver, SequenceHost& host) : driver_(driver), host_(host) {}

  void SetProject(CProjectDoc* project);
  // Each is refused (false) while a build or run is under way.
  bool OnCompile(const BuildTarget& target);
  bool OnRun(const BuildTarget& target);
  bool OnDebug(const BuildTarget& target);
  void OnCompilationComplete();
  // A step of the build did not start: the rest of the build is dropped.
  void Abandon();
  // The project's line database holds at least one trunk assignment.
  bool HasTrunkAssignments() const;

  bool active() const { return !queue_.empty() || runAtEnd_ || debug_; }
  const std::deque<std::string>& queue() const { return queue_; }

 private:
  bool Idle() const;
  bool StartCompile(const BuildTarget& target);
  void QueuePrograms();
  bool CompileNext(bool header);
  void StartDebug();
  std::string MasterProgram() const;

  CBuildManager& driver_;
  SequenceHost& host_;
  CProjectDoc* project_ = nullptr;
  std::deque<std::string> queue_;
  BuildTarget target_;
  bool runMode_ = false;
  bool runAtEnd_ = false;
  bool debug_ = false;
};

}  // namespace wb
