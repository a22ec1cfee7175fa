// Widget test fixture: the harness's box recorder, an engine brought up
// inside the test process (its window on this thread), recorders for file
// choices and stop requests.
#pragma once
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qeltest/gui.h"

class LoadedProgram;
struct TaskContext;

// A task that runs until it is killed.
inline constexpr const char* kLoop = "dec\n var i : 8;\nenddec\nprogram\n  while (1)\n    i++;\n  endwhile\nendprogram\n";

class UiTest : public qeltest::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Engine parts with this settings text.
  void start_engine(const std::string& pym = "[GUI]\nStopIfNoTasks=0\n");
  std::string setting(const std::string& section, const std::string& key) const;
  // Starts a task running 'source', compiled as 'name' (and the engine
  // first when it is not up): the task, or null after a failure; 'program'
  // receives its program.
  TaskContext* start_task(const char* name, const char* source, LoadedProgram** program = nullptr);

  std::unique_ptr<RunDir> dir;
  std::vector<QString> files;   // answers of the file choosers, in order
  std::vector<std::pair<int, std::string>> stops;
  bool started = false;
};
