// The workbench stopped at a breakpoint of a debugging run: the editor, the
// Tasks window and the source window in the main window, the Current Task
// bar showing the paused task.
#include "debug_run_fixture.h"
#include "main_frame.h"

namespace wbtest {
namespace {

TEST_F(DebugRunTest, StoppedRunScreenshot) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  app_->frame()->resize(1100, 760);
  app_->frame()->action(wb::kCmdTile)->trigger();
  EXPECT_TRUE(qeltest::screenshot(app_->frame(), "workbench_debug_stopped"));
}

}  // namespace
}  // namespace wbtest
