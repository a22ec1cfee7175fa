// A debugging run on the engine's debugging build through the server, with
// the windows fed the run's KDM messages as the main frame would feed them:
// a breakpoint on line 12, the values at the stop, a step, the run's end.
#include <QKeyEvent>
#include <QTableWidget>

#include "debug_fixture.h"
#include "debugger/debug_client.h"
#include "debugger/kdm_dispatch.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/debug_windows.h"
#include "debugwinqt/watch_window.h"
#include "qeltest/gui.h"

namespace {

// Line numbers below are the source's; i is 3 when line 12 first runs.
constexpr const char* kLoop = R"(dec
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
constexpr int kBreakLine = 12, kNextLine = 13;

// Passes task lists on to the windows as the main frame would and drops runtime errors. It only
// refers to the windows, so they must outlive it.
class FrameAdapter : public KdmMainFrame {
 public:
  explicit FrameAdapter(DebugWindows& w) : windows_(w) {}
  void OnRuntimeError(const std::u16string&) override {}
  void OnTaskList(const kdm::TaskList& list) override { windows_.OnTaskList(list); }

 private:
  DebugWindows& windows_;
};

class DebugRunE2E : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    project_.UseDebugLibrary(dbgtest::Env("QEL_ENGINED"));
    windows_ = std::make_unique<DebugWindows>(nullptr, calls_, control_);
    frame_ = std::make_unique<FrameAdapter>(*windows_);
  }
  void TearDown() override {
    // The run is stopped before debugging is ended, and the adapter goes before the windows it
    // refers to.
    EXPECT_EQ(DebugStop(), dbg::kDbgOk);
    manager_.EndDebugging();
    frame_.reset();
    windows_.reset();
    GuiTest::TearDown();
  }
  // Hands the run's messages to the windows, in order, until 'done'.
  bool PumpUntil(const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "timed out waiting for " << what;
        return false;
      }
      // The filter accepts every message. The wait is capped at 100 ms so that the loop gets back
      // to Qt's events, the condition and the 20-second deadline even when no message comes.
      auto message = shell_.sink.Next([](const KdmMessage&) { return true; }, std::chrono::milliseconds(100));
      if (message) DispatchKdmMessage(*message, windows_.get(), frame_.get());
      QCoreApplication::processEvents();
    }
    return true;
  }
  // Depends on task_ and file_, which the test fills in after the first stop; the helpers below
  // need them as well.
  DebugSourceView* View() { return windows_->SourceView(task_, file_); }
  bool CurrentAt(int line) {
    DebugSourceView* v = View();
    // Lines are 1-based here and 0-based in the model. The null and count checks let PumpUntil
    // poll this while the window is not open or holds fewer lines.
    return v && v->Model().LineCount() >= static_cast<std::size_t>(line) &&
           v->Model().GetLineInfo(static_cast<std::size_t>(line - 1)).currentStatement;
  }
  QPoint WordPoint(int line, const std::u16string& word) {
    std::u16string_view text = View()->GetSourceDoc()->LineText(line - 1);
    return View()->PosToPoint({static_cast<int>(text.find(word)) + 1, line - 1}) + QPoint(1, 2);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(View(), &press);
  }

  // Declaration order matters: the shell is built on the project, and the manager on the shell and
  // the options.
  dbgtest::Project project_;
  dbgtest::ShellDouble shell_{project_};
  dbgtest::OptionsDouble options_;
  CDebugManager manager_{shell_, options_};
  ServerDebugCalls calls_;
  ServerRunControl control_;
  std::unique_ptr<DebugWindows> windows_;
  std::unique_ptr<FrameAdapter> frame_;
  std::int32_t task_ = 0;
  int file_ = 0;
};

TEST_F(DebugRunE2E, BreakpointValuesStepAndEnd) {
  project_.Compile("loop", kLoop);
  manager_.StartDebugging((project_.Dir() / "loop.ks").string());
  ASSERT_TRUE(manager_.DebuggingActive());
  // New tasks wait before their first line: the stop opens the source.
  ASSERT_TRUE(PumpUntil([&] { return windows_->Tree().OpenSources().size() == 1; }, "the first stop"));
  CTaskTreeItem* source = windows_->Tree().OpenSources()[0];
  // The number is read from the tree, not assumed, because a real run supplies it.
  task_ = source->parent->task->number;
  file_ = source->file;
  EXPECT_EQ(View()->windowTitle(), QStringLiteral("loop.ks [%1]").arg(task_));

  View()->Model().SetCursorMark(kBreakLine);
  View()->Model().ToggleBreakpoint(windows_->Breakpoints());
  ASSERT_EQ(windows_->Breakpoints().Entries().size(), 1u);
  Key(Qt::Key_F7, Qt::ControlModifier);
  ASSERT_TRUE(PumpUntil([&] { return CurrentAt(kBreakLine); }, "the breakpoint"));

  EXPECT_EQ(View()->VariableText(WordPoint(kBreakLine, u"i")), QStringLiteral("i=3"));
  EXPECT_EQ(View()->VariableText(WordPoint(kNextLine, u"name")), QStringLiteral("name=\"abc\""));
  CKxFile& kx = windows_->Run().Task(task_)->program->File();
  windows_->Watches().Add(CWatchVar::Variable(task_, kx.FindVar(u"i", -1)));
  windows_->Watches().Add(CWatchVar::Variable(task_, kx.FindVar(u"name", -1)));
  windows_->ShowWatch();
  QTableWidget* table = windows_->Watch()->Table();
  ASSERT_EQ(table->rowCount(), 2);
  // Rows are sorted by name, so i comes first although name, added last, heads the list. The cell
  // holds the bare value, without the quotes that VariableText puts around a string.
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("3"));
  EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("abc"));

  Key(Qt::Key_F10);
  ASSERT_TRUE(PumpUntil([&] { return CurrentAt(kNextLine); }, "the step"));

  View()->Model().SetCursorMark(kBreakLine);
  View()->Model().ToggleBreakpoint(windows_->Breakpoints());
  EXPECT_TRUE(windows_->Breakpoints().Entries().empty());
  Key(Qt::Key_F7, Qt::ControlModifier);
  ASSERT_TRUE(PumpUntil([&] { return windows_->Tree().TaskItem(task_) == nullptr; }, "the task's end"));
  EXPECT_TRUE(windows_->Tree().OpenSources().empty()) << "its source window closed";
}

}  // namespace
