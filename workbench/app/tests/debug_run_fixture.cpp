/*
 * Builds a small project around a looping program and drives a debugging run on it through the
 * main window. OpenLoop must come first, since it starts the app and creates services_, through
 * which Windows() reaches the run. DebugToFirstStop then records the task and file numbers that
 * SourceView() looks up, so RunToBreakpoint, CurrentAt and StartWatchFromSourceWindow depend on
 * it. Failed waits come back as false, leaving the assertion to the test.
 */
#include "debug_run_fixture.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "debugger/debug_client.h"
#include "main_frame.h"
#include "task_list_frame.h"

namespace wbtest {
namespace {

constexpr const char kLoopSource[] = R"(dec
  var i : 5, name : 10;
enddec
program
  name = "abc";
  i = 1;
  i = 2;
  i = 3;
  name = "abc";
  while (i < 5)
    name = "abc";
    i = i + 1;
    name = "abc";
  endwhile
endprogram
)";

std::string BuildDir() { return getenv("QEL_BUILD_DIR"); }

}  // namespace

void DebugRunTest::SetUp() {
  WorkbenchTest::SetUp();
  std::filesystem::create_directory_symlink(BuildDir() + "/bin", Path("bin"));
  UseOwnRunFolder();
  Write("windows/QEL.INI", std::string("[DLLs]\nDebug=") + getenv("QEL_ENGINED") + "\n");
  DebugClient().SetServerProgram(BuildDir() + "/bin/debugsvr");
}

void DebugRunTest::TearDown() {
  // The run and its windows end while the main window is still there.
  if (app_ && app_->frame()) app_->frame()->close();
  // services_ was built on a reference to the app, so it is destroyed before Stop().
  services_.reset();
  Stop();
  DebugClient().Release();
  WorkbenchTest::TearDown();
}

std::string DebugRunTest::LoopSource() { return kLoopSource; }

ProgramEditView* DebugRunTest::OpenLoop() { return OpenLoop(kLoopSource); }

ProgramEditView* DebugRunTest::OpenLoop(const char* source) {
  std::string project = MakeProject("Sales", {"loop.ks"});
  Write("proj/loop.ks", source);
  Write("proj/Sales.pym", "[AutoStart]\n[KLC]\nGenerateDebugSymbols=1\nGenerateLineMarks=1\n");
  // The debugger's bars as the user last left them: shown.
  for (const char* bar : {"Debugger", "Debug Status"}) wb::StoreDebugBarShown(bar, true);
  wb::CWorkbenchApp& app = Start({project});
  services_ = std::make_unique<wb::CProgramServices>(app);
  if (!app.project()) return nullptr;
  app.project()->SetSettingsFilename("Sales.pym");
  if (!app.OpenFile(Path("proj/loop.ks"))) return nullptr;
  wb::ProgramDocument* doc = app.frame()->FindDocument(wb::DocType::Program, "loop.ks");
  return doc ? dynamic_cast<ProgramEditView*>(doc->view()) : nullptr;
}

bool DebugRunTest::DebugToFirstStop(ProgramEditView& editor) {
  editor.RunCommand(AppCommand::Debug);
  // New tasks wait before their first line: the stop opens the source.
  if (!Wait([this] { return Windows() && Windows()->Tree().OpenSources().size() == 1; }, "the first stop"))
    return false;
  CTaskTreeItem* source = Windows()->Tree().OpenSources()[0];
  task_ = source->parent->task->number;
  file_ = source->file;
  return SourceView() != nullptr;
}

bool DebugRunTest::RunToBreakpoint() {
  SourceView()->Model().SetCursorMark(kLoopBreakLine);
  SourceView()->Model().ToggleBreakpoint(Windows()->Breakpoints());
  // Toggling adds a breakpoint only where none stood; a second call on the same line would remove
  // it and end here with 0 entries.
  if (Windows()->Breakpoints().Entries().size() != 1) return false;
  QAction* resume = app_->frame()->action(wb::kCmdResume);
  // Triggering a disabled QAction does nothing, so Resume has to be enabled first.
  if (!Wait([&] { return resume->isEnabled(); }, "Resume for the paused task")) return false;
  resume->trigger();
  return Wait([this] { return CurrentAt(kLoopBreakLine); }, "the breakpoint");
}

bool DebugRunTest::StartWatchFromSourceWindow() {
  bool inspected = false;
  // Registered before the menu entry is triggered, because a modal dialog would hold up trigger()
  // until it closes.
  qeltest::when_modal([&](QWidget* dialog) {
    inspected = true;
    qeltest::find<QPushButton>(dialog, "startWatch")->click();
    qeltest::find<QPushButton>(dialog, "ok")->click();
  });
  SourceView()->setFocus();
  std::unique_ptr<QMenu> menu = SourceView()->BuildContextMenu(QPoint(1, 1));
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("&Inspect Variable...")) a->trigger();
  return inspected;
}

bool DebugRunTest::CurrentAt(int line) const {
  DebugSourceView* view = SourceView();
  return view && view->Model().LineCount() >= static_cast<std::size_t>(line) &&
         view->Model().GetLineInfo(static_cast<std::size_t>(line - 1)).currentStatement;
}

bool DebugRunTest::InCurrentTaskBar(int task) const {
  return app_->frame()->taskList()->taskBox()->findData(task) != -1;
}

}  // namespace wbtest
