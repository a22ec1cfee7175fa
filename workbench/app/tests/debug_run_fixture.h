// A debugging run through the workbench's main window on this build's
// compiler, debugger server and runtime: a project holding loop.ks, opened
// in the program editor and debugged from it, up to the stop at line 12.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/debug_windows.h"
#include "program_services.h"
#include "progeditqt/program_edit_view.h"
#include "workbench_debugger.h"
#include "workbench_fixture.h"

namespace wbtest {

class DebugRunTest : public WorkbenchTest {
 protected:
  // Line numbers of loop.ks: i is 3 when line 12 first runs.
  static constexpr int kLoopBreakLine = 12, kLoopNextLine = 13;
  static constexpr int kRunStepMs = 30000;

  void SetUp() override;
  void TearDown() override;

  // The fixture's loop.ks.
  static std::string LoopSource();
  // Starts the workbench on the project and opens loop.ks in the editor,
  // with the fixture's source or the given one.
  ProgramEditView* OpenLoop();
  ProgramEditView* OpenLoop(const char* source);
  // Debug from the editor, up to the new task's first stop.
  bool DebugToFirstStop(ProgramEditView& editor);
  // A breakpoint on line 12, then Resume: the stop there.
  bool RunToBreakpoint();
  // Inspect Variable from the source window's context menu, with the focus
  // in that window as a user has it; Start Watch on the variable the dialog
  // chose, then OK. False when the dialog did not come.
  bool StartWatchFromSourceWindow();

  DebugWindows* Windows() const { return services_ ? services_->debugger().windows() : nullptr; }
  DebugSourceView* SourceView() const { return Windows() ? Windows()->SourceView(task_, file_) : nullptr; }
  bool CurrentAt(int line) const;
  bool InCurrentTaskBar(int task) const;
  bool Wait(const std::function<bool()>& done, const char* what) {
    return qeltest::wait_for(done, what, kRunStepMs);
  }

  std::unique_ptr<wb::CProgramServices> services_;
  int task_ = 0, file_ = 0;
};

}  // namespace wbtest
