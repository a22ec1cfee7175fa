// Pictures of a stopped run: the Tasks window, the source window at the
// current statement with a breakpoint, and the watch window.
#include <QTreeWidget>

#include "debug_windows_fixture.h"
#include "debugwinqt/dialog_help.h"

namespace dwtest {
namespace {

TEST_F(DebugRunWindows, StoppedRunPictures) {
  SetDebugHelpViewer([](int) {});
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
  // A window not yet exposed may have painted nothing, so the source view is waited for before the
  // pictures are taken.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
  EXPECT_TRUE(qeltest::screenshot(view, QStringLiteral("debugwin_source")));
  EXPECT_TRUE(qeltest::screenshot(&windows->Tasks(), QStringLiteral("debugwin_tasks")));
  EXPECT_TRUE(qeltest::screenshot(windows->Watch(), QStringLiteral("debugwin_watch")));
  SetDebugHelpViewer(nullptr);
}

}  // namespace
}  // namespace dwtest

#include <QListWidget>

#include "debugwinqt/breakpoints_dialog.h"
#include "debugwinqt/inspect_dialog.h"
#include "debugwinqt/option_dialogs.h"

namespace dwtest {
namespace {

// Options as a fresh run has them, without a server.
class DefaultOptions : public DebugOptionAccess {
 public:
  // Each option reads as 1 whatever its number, and the call reports success.
  std::int32_t Get(std::int32_t, std::int32_t& value) override {
    value = 1;
    return 0;
  }
  std::int32_t Set(std::int32_t, std::int32_t) override { return 0; }
  void Store(const char*, std::int32_t) override {}
  void Forget(const char*) override {}
};

TEST_F(DebugRunWindows, DialogPictures) {
  TaskList(dbg::kTaskExecuting);
  windows->Breakpoints().Add(CBreakpoint::Line(0, Offset(7)));
  windows->Breakpoints().Add(CBreakpoint::Line(0, Offset(12)));
  // A variable-change breakpoint joins the two line breakpoints, so the picture shows both kinds
  // of row.
  windows->Breakpoints().Add(CBreakpoint::VarChange(CWatchVar::Variable(0, kVarI)));
  DefaultOptions options;
  // Help as the workbench offers it.
  SetDebugHelpViewer([](int) {});
  // The ASSERT returns from the lambda only, so a dialog that fails to appear loses its own
  // picture and the later ones are still tried.
  auto picture = [](QDialog& dialog, const char* name) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(qeltest::screenshot(&dialog, QString::fromUtf8(name)));
  };
  BreakpointsDialog breakpoints(windows->Breakpoints(), windows->Run(), nullptr);
  breakpoints.Rows()->item(0)->setSelected(true);
  picture(breakpoints, "debugwin_breakpoints");
  AutoBreakpointsDialog automatic(options);
  picture(automatic, "debugwin_auto_breakpoints");
  LoadTaskDialog load(options, [](auto&, auto&, bool) { return 0; });
  picture(load, "debugwin_load_task");
  kdm::DebugEvent event;
  event.kind = 2;
  event.text = u"getdigits: no telephone line";
  event.offset = Offset(12);
  // Arguments are ready-made texts: the 4 has no quotation marks, while the string # brings its
  // own.
  event.frames = {{-1, {u"4", u"\"#\""}}};
  CCallStack stack = BuildCallStack(event, windows->Run(), true);
  CallStackDialog callStack(stack, *LookOfCallStack(stack, windows->Run()), options, nullptr);
  picture(callStack, "debugwin_call_stack");
  SymbolTableErrorDialog symbols(QStringLiteral("Sales.kx: File not found"));
  picture(symbols, "debugwin_symbol_table_error");
  InspectModel inspected(0, windows->Run(), windows->Watches(), windows->Breakpoints(), calls);
  // The model is opened on a function before the dialog is made, so that the dialog has names to
  // list.
  ASSERT_TRUE(inspected.Open(u"program"));
  InspectDialog inspect(inspected, [] {});
  picture(inspect, "debugwin_inspect");
  SetDebugHelpViewer(nullptr);
}

}  // namespace
}  // namespace dwtest
