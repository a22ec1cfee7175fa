// The debugger's windows against plain Qt widgets holding the same data:
// a task list of 1,000 tasks applied to the Tasks window (against filling a
// QTreeWidget with the same items), a 200-entry watch window sorted by value
// (against QTableWidget::sortItems), and a full debug source window repainted
// (against a QPlainTextEdit with the same text). The counter "ratio" is the
// window's time over the plain widget's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/debug_windows.h"
#include "debugwinqt/run_control.h"
#include "platform/text.h"

namespace {

constexpr int kTasks = 1000;
constexpr int kPrograms = 20;
// Rows in both the watch window and the plain table; the two fills must use the same count for the
// ratio to mean anything.
constexpr int kWatches = 200;
constexpr int kSourceLines = 2000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Values made up per variable; breakpoints accepted.
class MadeUpCalls : public DebugCalls {
 public:
  std::int32_t SetBreakpoint(const dbg::BreakpointSpec&) override { return 0; }
  std::int32_t ClearBreakpoint(const dbg::BreakpointSpec&) override { return 0; }
  std::int32_t VarValue(std::int32_t task, std::int32_t var, std::u16string& text) override {
    // The text depends only on task and variable, so the window and the plain table get equal
    // values. For task 3, variable 3: 23757 + 314187 = 337944, and the remainder is "37944". The
    // sum is 32-bit; the largest used here, task 9 with variable 199, is 20,912,342, but variable
    // numbers above about 20,500 would overflow.
    text = plat::Utf8ToU16(std::to_string((task * 7919 + var * 104729) % 100000));
    return 0;
  }
  std::int32_t ArrayValue(std::int32_t, std::int32_t, std::int32_t, std::u16string& text) override {
    text = u"0";
    return 0;
  }
};

// Accepts every command and does nothing, so no debugged program is needed behind the windows.
class NoControl : public RunControl {
 public:
  std::int32_t Command(DebugCommand, std::int32_t) override { return 0; }
};

kdm::TaskList ThousandTasks() {
  kdm::TaskList list;
  for (int p = 0; p < kPrograms; ++p) list.programs.push_back(u"/nowhere/program" + std::u16string(1, u'a' + p) + u".kx");
  // Tasks go round the programs in turn: task 45 lands in program 45 % 20 = 5, and each program
  // ends up with 50 tasks. The program number is an index into list.programs and must stay below
  // its size.
  for (int t = 0; t < kTasks; ++t)
    list.tasks.push_back({static_cast<std::int16_t>(t % kPrograms), dbg::kTaskExecuting, 0});
  return list;
}

// The same tree as plain items: the root, each program, its tasks.
void FillPlainTree(QTreeWidget& tree, const kdm::TaskList& list) {
  // Each item is made with its parent, which owns it, so destroying the tree frees the root, the
  // programs and the tasks.
  auto* root = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Programs")));
  std::vector<QTreeWidgetItem*> programs;
  for (const std::u16string& name : list.programs)
    programs.push_back(new QTreeWidgetItem(root, QStringList(QString::fromStdU16String(name))));
  // The vector keeps the program items in list order, so a task finds its parent directly by its
  // program number, without a search of the tree.
  for (std::size_t t = 0; t < list.tasks.size(); ++t)
    new QTreeWidgetItem(programs[static_cast<std::size_t>(list.tasks[t].program)],
                        QStringList(QString::asprintf("Task %3d", static_cast<int>(t))));
}

void BM_TasksWindowApply1000(benchmark::State& state) {
  const kdm::TaskList list = ThousandTasks();
  // Declared before the windows that are given references to them, so they are destroyed after
  // them.
  MadeUpCalls calls;
  NoControl control;
  double window = 0, plain = 0;
  for (auto _ : state) {
    {
      // New windows for every pass, so the list always meets an empty Tasks window and not one
      // that already shows the same tasks. Building and destroying them falls outside the measured
      // span.
      DebugWindows windows(nullptr, calls, control, [](QWidget*) {});
      auto start = Clock::now();
      windows.OnTaskList(list);
      const double seconds = Seconds(start);
      window += seconds;
      state.SetIterationTime(seconds);
    }
    // The plain tree is new each time for the same reason, and its construction is left out of the
    // time as well.
    QTreeWidget tree;
    auto start = Clock::now();
    FillPlainTree(tree, list);
    plain += Seconds(start);
  }
  // Above 1 the window is slower than the plain widget: 6 ms against 4 ms gives 1.5.
  state.counters["ratio"] = window / plain;
}

void BM_WatchWindowSortByValue200(benchmark::State& state) {
  MadeUpCalls calls;
  NoControl control;
  DebugWindows windows(nullptr, calls, control, [](QWidget*) {});
  // Variable v of task v % 10, the same pairs that fill the plain table's rows below.
  for (int v = 0; v < kWatches; ++v) windows.Watches().Add(CWatchVar::Variable(v % 10, v));
  windows.ShowWatch();
  QHeaderView* header = windows.Watch()->Table()->horizontalHeader();

  QTableWidget table(kWatches, 4);
  for (int r = 0; r < kWatches; ++r) {
    std::u16string value;
    // Asks the same source as the watch window, so both sides sort the same 200 values. They are
    // stored as strings and compare as text: "10000" comes before "9".
    calls.VarValue(r % 10, r, value);
    table.setItem(r, 0, new QTableWidgetItem(QStringLiteral("Var%1").arg(r)));
    table.setItem(r, 1, new QTableWidgetItem(QStringLiteral("?")));
    table.setItem(r, 2, new QTableWidgetItem(QString::asprintf("%03d", r % 10)));
    table.setItem(r, 3, new QTableWidgetItem(QString::fromStdU16String(value)));
  }
  // Flipped after every pass. Without that, the plain table would be asked from the second pass on
  // for the order it already has.
  Qt::SortOrder order = Qt::DescendingOrder;
  double window = 0, plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    // Emits the signal the header sends on a mouse click, so the measured time covers the handlers
    // connected to it, not a sort function called directly.
    emit header->sectionClicked(static_cast<int>(WatchColumn::Value));
    const double seconds = Seconds(start);
    window += seconds;
    state.SetIterationTime(seconds);
    start = Clock::now();
    table.sortItems(3, order);
    plain += Seconds(start);
    order = order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  }
  state.counters["ratio"] = window / plain;
}

// Every line mixes a keyword, a name, a number, a string, a call and a trailing comment, so a
// highlighter has several kinds of token to draw on each visible line.
std::string SourceText() {
  std::string text;
  for (int i = 0; i < kSourceLines; ++i)
    text += "  if (count" + std::to_string(i) + " > 10) pymlog(\"line " + std::to_string(i) +
            "\", length(name)); endif  # checked\n";
  return text;
}

void BM_DebugSourceRepaint(benchmark::State& state) {
  char pattern[] = "/tmp/wbdebugbenchXXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/long.ks";
  const std::string text = SourceText();
  std::ofstream(path) << text;
  MadeUpCalls calls;
  NoControl control;
  DebugWindows windows(nullptr, calls, control, [](QWidget*) {});
  CPymProg program(u"long.kx");
  auto model = std::make_unique<CVedDoc>(program, 0);
  // The file is loaded before the model is moved into the view; after the move this pointer is
  // null and must not be used.
  model->Open(path);
  DebugSourceView view(std::move(model), windows);
  view.resize(900, 700);
  view.show();
  QPlainTextEdit plainView;
  plainView.setPlainText(QString::fromStdString(text));
  plainView.setFont(QFont(QStringLiteral("Monospace"), 10));
  // Same size as the debug view, since a repaint's cost grows with the visible area.
  plainView.resize(900, 700);
  plainView.show();
  // Delivers the pending show, layout and first paint events now, so they don't fall into the
  // first measured pass.
  QApplication::processEvents();
  double window = 0, plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    // repaint() paints before it returns, whereas update() would only queue a paint and leave
    // nothing to time.
    view.viewport()->repaint();
    const double seconds = Seconds(start);
    window += seconds;
    state.SetIterationTime(seconds);
    start = Clock::now();
    plainView.viewport()->repaint();
    plain += Seconds(start);
  }
  state.counters["ratio"] = window / plain;
  std::filesystem::remove_all(dir);
}

// All three measure two widgets in one iteration, so the time must be set by hand; otherwise the
// plain widget's share would be counted in.
BENCHMARK(BM_TasksWindowApply1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchWindowSortByValue200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebugSourceRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
