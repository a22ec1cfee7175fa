// A task of the runtime under the debugger and the compiled program it runs.
#pragma once
#include <memory>
#include <string>

class CKxFile;

namespace wb {

enum TaskState : int {
  kTaskNone = 0,
  kTaskExecuting = 1,
  kTaskPaused = 2,
  kTaskSteppingInto = 3,
  kTaskSteppingOut = 4,
  kTaskSteppingNext = 5,
  kTaskStopped = 6,
  kTaskKilled = 7,
};

// A compiled program the runtime has loaded, with its symbols once read.
class CPymProg {
 public:
  explicit CPymProg(std::string name);
  ~CPymProg();
  const std::string& name() const { return name_; }
  // Opens the program and reads its symbols, once; false when it cannot.
  bool LoadSymbols();
  // The open program, null when it could not be read.
  CKxFile* kxFile() const;

 private:
  std::string name_;
  std::unique_ptr<CKxFile> kx_;
  bool tried_ = false;
};

struct CDebugTask {
  int number = -1;
  int stopOffset = -1;  // the line mark it stopped at; -1 unless paused
  int state = kTaskNone;
  bool hasCaller = false;  // inside a function: a step out is possible
  CPymProg* program = nullptr;
};

}  // namespace wb
