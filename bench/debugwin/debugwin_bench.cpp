// The debugger's windows against plain Qt widgets with the same data: a
// 1,000-task list applied to the Tasks window (item by item) and the same
// tasks put into a QTreeWidget; a 200-entry watch window sorted by value
// and a QTableWidget sorted by the same column; a full debug source window
// repainted and a QPlainTextEdit with the same text repainted. Runs on the
// platform Qt is given (offscreen, or xcb under xvfb-run).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "debugwin/debug_run.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/tasks_window.h"
#include "debugwinqt/watch_window.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace {

constexpr int kTasks = 1000, kPrograms = 10, kWatches = 200, kSourceLines = 2000;

// Task t belongs to program t % 10, so each program has 100 tasks. Round 0 pauses tasks 0, 10, 20
// and so on, which are all of program 0; round 1 pauses 9, 19, 29, all of program 9. From one
// round to the next, one program's 100 tasks pause and another's 100 run again.
kdm::TaskList MakeTaskList(int round) {
  kdm::TaskList list;
  for (int p = 0; p < kPrograms; ++p) list.programs.push_back(plat::Utf8ToU16("Program" + std::to_string(p)));
  for (int t = 0; t < kTasks; ++t) {
    // A tenth of the tasks change state each round, as a running system's do.
    const bool paused = (t + round) % 10 == 0;
    list.tasks.push_back({static_cast<std::int16_t>(t % kPrograms), paused ? 2 : 1, paused ? 105 : 0});
  }
  return list;
}

void BM_TasksWindowApplyList(benchmark::State& state) {
  TasksWindow window;
  TaskTree tree(window);
  window.Attach(tree);
  TaskBar bar;
  DebugRun run;
  // The first list fills the empty tree outside the timing, so the loop measures updates to a
  // filled one. The loop starts at round 1 to make its first list differ from this one.
  run.ApplyTaskList(MakeTaskList(0), tree, bar);
  int round = 1;
  for (auto _ : state) {
    run.ApplyTaskList(MakeTaskList(round++), tree, bar);
    // Handles the events the update has posted, so their work counts in the same iteration.
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TasksWindowApplyList)->Unit(benchmark::kMillisecond);

void BM_PlainTreeWidgetRebuild(benchmark::State& state) {
  QTreeWidget tree;
  int round = 0;
  for (auto _ : state) {
    // The list is built inside the timed loop here as in BM_TasksWindowApplyList, so both figures
    // carry that cost.
    const kdm::TaskList list = MakeTaskList(round++);
    // Deletes the items of the previous round, which the tree owns. Pointers to them are then
    // invalid, so the programs vector is made anew each round.
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Programs")));
    std::vector<QTreeWidgetItem*> programs;
    for (const auto& name : list.programs)
      programs.push_back(new QTreeWidgetItem(root, QStringList(QString::fromStdU16String(name))));
    for (std::size_t t = 0; t < list.tasks.size(); ++t)
      new QTreeWidgetItem(programs[static_cast<std::size_t>(list.tasks[t].program)],
                          QStringList(QStringLiteral("Task %1").arg(t, 3)));
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PlainTreeWidgetRebuild)->Unit(benchmark::kMillisecond);

// Values as a server would give them, counted.
class BenchCalls : public DebugCalls {
 public:
  std::int32_t SetBreakpoint(const dbg::BreakpointSpec&) override { return 0; }
  std::int32_t ClearBreakpoint(const dbg::BreakpointSpec&) override { return 0; }
  // Spreads the values so that sorting has work to do: variables 0, 1, 2 and 3 give 0, 919, 838
  // and 757. 7919 shares no factor with 1000, so the 200 watched variables have 200 different
  // values.
  std::int32_t VarValue(std::int32_t, std::int32_t var, std::u16string& text) override {
    text = plat::Utf8ToU16(std::to_string((var * 7919) % 1000));
    return 0;
  }
  std::int32_t ArrayValue(std::int32_t, std::int32_t, std::int32_t, std::u16string& text) override {
    text = u"0";
    return 0;
  }
};

class NoFiles : public TaskFiles {
 public:
  // Null for each task: the watch entries have no compiled program behind them.
  CKxFile* TaskKxFile(std::int32_t) override { return nullptr; }
};

void BM_WatchWindowSortByValue(benchmark::State& state) {
  WatchList list;
  for (int v = 0; v < kWatches; ++v) list.Add(CWatchVar::Variable(1, v));
  NoFiles files;
  BenchCalls calls;
  // The window is declared after the list, files and calls it is given, so it is destroyed before
  // them.
  WatchWindow window(list, files, calls);
  window.show();
  for (auto _ : state) {
    // Emits the header's own signal in place of a mouse click, so the window's connected sort
    // runs. Section 3 matches the value column of the plain table below.
    emit window.Table()->horizontalHeader()->sectionClicked(3);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_WatchWindowSortByValue)->Unit(benchmark::kMicrosecond);

void BM_PlainTableWidgetSortByValue(benchmark::State& state) {
  QTableWidget table(kWatches, 4);
  BenchCalls calls;
  for (int v = 0; v < kWatches; ++v) {
    std::u16string value;
    // Takes the values from the same formula as the watch window, so both tables sort the same
    // texts.
    calls.VarValue(1, v, value);
    table.setItem(v, 0, new QTableWidgetItem(QStringLiteral("Var%1").arg(v)));
    table.setItem(v, 3, new QTableWidgetItem(QString::fromStdU16String(value)));
  }
  table.show();
  bool ascending = false;
  for (auto _ : state) {
    // The direction changes each time, starting with descending. Sorting again in the same
    // direction would find the rows already in order.
    table.sortItems(3, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ascending = !ascending;
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PlainTableWidgetSortByValue)->Unit(benchmark::kMicrosecond);

std::u16string SourceLine(int n) {
  return plat::Utf8ToU16("    total = add(total, i" + std::to_string(n % 10) + ");  # line " + std::to_string(n));
}

class BenchHost : public DebugWindowHost {
 public:
  // Members are initialised in the order of their declaration, so breakpoints_ has to stay below
  // calls_ and marks_, which its constructor receives.
  BenchHost() : calls_(), marks_(), breakpoints_(calls_, marks_) {}
  const wb::TextColors& Colours() override { return colours_; }
  BreakpointList& Breakpoints() override { return breakpoints_; }
  DebugCalls& Calls() override { return calls_; }
  TaskFiles& Files() override { return files_; }
  void Command(DebugCommand, std::int32_t) override {}
  void ShowStatus(const QString&) override {}
  void SourceViewClosed(CVedDoc&) override {}

 private:
  class NoMarks : public BreakpointMarks {
    void ShowBreakpointMark(const CBreakpoint&, bool) override {}
  };
  wb::TextColors colours_ = wb::TextColors::Defaults(0xFFFFFF);
  BenchCalls calls_;
  NoMarks marks_;
  NoFiles files_;
  BreakpointList breakpoints_;
};

void BM_DebugSourceRepaint(benchmark::State& state) {
  BenchHost host;
  CPymProg program(u"bench");
  auto doc = std::make_unique<CVedDoc>(program, 0);
  std::vector<std::u16string> lines;
  for (int n = 0; n < kSourceLines; ++n) lines.push_back(SourceLine(n));
  doc->SetLines(std::move(lines));
  for (int n = 0; n < 60; n += 7) doc->GetLineInfo(static_cast<std::size_t>(n)).hasBreakpoint = true;
  doc->GetLineInfo(20).currentStatement = true;
  // The view takes over the document and doc is null afterwards, so lines and marks are set before
  // this.
  DebugSourceView view(std::move(doc), host);
  view.resize(900, 1000);
  view.show();
  // Lets the work that follows show() finish before timing starts.
  QApplication::processEvents();
  // repaint() paints at once, whereas update() would only queue a request that may be merged with
  // others. Each iteration is therefore one full paint.
  for (auto _ : state) view.viewport()->repaint();
}
BENCHMARK(BM_DebugSourceRepaint)->Unit(benchmark::kMicrosecond);

void BM_PlainTextEditRepaint(benchmark::State& state) {
  QString text;
  for (int n = 0; n < kSourceLines; ++n) text += QString::fromStdU16String(SourceLine(n)) + QLatin1Char('\n');
  QPlainTextEdit edit;
  edit.setFont(QFont(QStringLiteral("Monospace")));
  edit.setPlainText(text);
  // The same size as the debug source view, so both paint an equal area.
  edit.resize(900, 1000);
  edit.show();
  QApplication::processEvents();
  for (auto _ : state) edit.viewport()->repaint();
}
BENCHMARK(BM_PlainTextEditRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  plat::SetMessageBoxHook({});
  // Qt needs its application object before the first widget, and the benchmarks create widgets as
  // soon as they run. It also removes Qt's own options, such as -platform, from argv, so
  // benchmark::Initialize sees only what is left.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
