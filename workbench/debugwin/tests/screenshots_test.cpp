// Pictures of a stopped run: the Tasks window, the source window at the
// current statement with a breakpoint, and the watch window.
#include <QTreeWidget>

#include "debug_windows_fixture.h"

namespace dwtest {
namespace {

TEST_F(DebugRunWindows, StoppedRunPictures) {
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  view->Model().SetCursorMark(7);
  view->Model().ToggleBreakpoint(windows->Breakpoints());
  view->Model().SetCursorMark(10);
  windows->Watches().Add(CWatchVar::Variable(0, kVarI));
  windows->Watches().Add(CWatchVar::Variable(0, kVarName));
  windows->ShowWatch();
  windows->Tasks().expandAll();
  windows->Tasks().resize(300, 240);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
  EXPECT_TRUE(qeltest::screenshot(view, QStringLiteral("debugwin_source")));
  EXPECT_TRUE(qeltest::screenshot(&windows->Tasks(), QStringLiteral("debugwin_tasks")));
  EXPECT_TRUE(qeltest::screenshot(windows->Watch(), QStringLiteral("debugwin_watch")));
}

}  // namespace
}  // namespace dwtest
