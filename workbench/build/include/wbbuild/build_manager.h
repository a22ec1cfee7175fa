// The build and run driver: compiles one program of the project and runs
// the runtime on the project's settings. A compile or a run is a pair of
// steps (an optional pre-step, then the main step), each a child program
// whose output goes to "workbench.Log" in the project folder; the end of a
// step starts the next or evaluates the log. One step at a time: a compile
// or run asked for while a step is under way is refused.
#pragma once
#include <functional>
#include <string>

#include "platform/wintypes.h"
#include "wbbuild/build_host.h"
#include "wbbuild/build_steps.h"

namespace wb {

class CProjectDoc;

class CBuildManager {
 public:
  // 'programDir' is where the installation's programs are (the compiler
  // and the runtime host by their bare names).
  CBuildManager(BuildHost& host, std::string programDir);
  // With a run in progress, offers to stop the runtime.
  ~CBuildManager();
  CBuildManager(const CBuildManager&) = delete;
  CBuildManager& operator=(const CBuildManager&) = delete;

  void SetProject(CProjectDoc* project) { project_ = project; }

  // True when the first step was started. 'header' saves the project's
  // documents first and writes the "Compiling..." header.
  bool Compile(const std::string& program, bool runAfter, bool debugAfter, bool header);
  bool Run(const std::string& program);

  // A step runs, or the end of one is posted and not yet handled.
  bool busy() const { return step_ != nullptr || pending_ > 0; }
  bool running() const { return running_; }
  const std::string& lastError() const { return lastError_; }
  // The error file of the last compile (base name + ".err").
  const std::string& errorFile() const { return errorFile_; }

  // Asks a running runtime to stop (its monitor window's stop message); the
  // run step ends when the runtime host has gone.
  static bool StopRuntime();

 private:
  // Calls back after the present message; busy() holds until it has.
  void PostToSelf(std::function<void()> call);
  void StartStep(BuildStep step);
  void StepEnded(BuildStep step, DWORD exitCode);
  void OnCompileDone(DWORD exitCode);
  void OnRunDone(DWORD exitCode);
  void OnRuntimeFailed(unsigned style, int helpTopic);
  std::string LogPath() const;
  void SetRunning(bool running);

  BuildHost& host_;
  std::string programDir_;
  CProjectDoc* project_ = nullptr;
  std::string program_;
  std::string base_;
  std::string errorFile_;
  std::string lastError_;
  HANDLE step_ = nullptr;
  int pending_ = 0;  // posted ends of steps not handled yet
  bool runAfter_ = false;
  bool debugAfter_ = false;
  bool running_ = false;
};

}  // namespace wb
