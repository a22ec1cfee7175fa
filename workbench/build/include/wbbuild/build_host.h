// What the build driver needs of the window it runs under. Every call comes
// on the window's thread; WhenEnded and Post call back on it later, never
// from inside the call that asked.
#pragma once
#include <functional>
#include <string>

#include "platform/wintypes.h"

namespace wb {

class BuildHost {
 public:
  virtual ~BuildHost() = default;
  virtual void AddOutputLine(const std::string& line) = 0;
  // Calls 'done' once the process has ended; the handle stays the caller's.
  virtual void WhenEnded(HANDLE process, std::function<void()> done) = 0;
  // Calls 'call' after the present message, as a posted message would.
  virtual void Post(std::function<void()> call) = 0;
  // Saves the project and its open program documents; false ends the compile.
  virtual bool SaveDocuments() = 0;
  // The open program document of that file name (any case): its
  // compile-error marks cleared, or read again from its ".err" file.
  virtual void ClearErrorMarks(const std::string& name) = 0;
  virtual void ReadErrorFile(const std::string& name) = 0;
  // One compile has ended (posted): the project's build goes on.
  virtual void CompilationComplete() = 0;
  // A step did not start: what was to follow it is dropped.
  virtual void StepFailed() = 0;
  virtual void StartDebugging(const std::string& program) = 0;
  // A run started or ended: the commands that start one follow it.
  virtual void RunningChanged(bool running) = 0;
};

}  // namespace wb
