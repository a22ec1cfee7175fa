// A debugging run on the engine's debugging build through debugsvr, as the
// workbench makes it: the time from resuming a task stopped at a breakpoint
// to the next stop record at the workbench's reader (p50, p99), and
// GetVarValue calls per second on the stopped task.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "debugger/debug_client.h"
#include "debugger/debug_manager.h"
#include "kx/kxfile.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kProgram = R"(dec
  var i : 10;
enddec
program
  i = 0;
  while (1)
    i = i + 1;
  endwhile
endprogram
)";
// Has to follow kProgram: adding or removing a line above the loop body moves it.
constexpr int kLoopLine = 7;
constexpr int kRoundTrips = 5000;
constexpr auto kValueSpell = std::chrono::seconds(2);

// Stop records as they reach the reader.
class StopSink : public KdmSink {
 public:
  // Queues stop and step-stop records and drops other message types. The lock covers the queue
  // shared with Next, which waits in main.
  void Deliver(KdmMessage m) override {
    if (m.type != kdm::kTypeStop && m.type != kdm::kTypeStepStop) return;
    std::string why;
    auto stop = kdm::ParseStop(m.Body(), why);
    std::lock_guard g(lock_);
    stops_.push_back(*stop);
    changed_.notify_all();
  }
  void Failed(std::string text) override { std::fprintf(stderr, "reader: %s\n", text.c_str()); }
  // Takes the oldest record. The predicate also sees a record queued before the wait began, so a
  // fast stop is not missed. After 30 seconds without one the program ends. Each stop must be
  // taken exactly once: a record left over would make the next timed wait return at once.
  kdm::StopRecord Next() {
    std::unique_lock g(lock_);
    if (!changed_.wait_for(g, std::chrono::seconds(30), [this] { return !stops_.empty(); })) {
      std::fprintf(stderr, "no stop record\n");
      std::exit(1);
    }
    kdm::StopRecord s = stops_.front();
    stops_.erase(stops_.begin());
    return s;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<kdm::StopRecord> stops_;
};

class Shell : public DebugShell {
 public:
  explicit Shell(fs::path dir) : dir_(std::move(dir)) {}
  DebugProject Project() override { return {dir_.string(), "app.pym"}; }
  void SetWaitCursor(bool) override {}
  void ClearTaskLists() override {}
  bool OpenTasksWindow() override { return true; }
  void CloseDebugWindows() override {}
  void HideWatchWindow() override {}
  void HideDebugBars() override {}
  void FatalErrorExit(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::exit(1);
  }
  KdmSink& MessageSink() override { return sink; }
  StopSink sink;

 private:
  fs::path dir_;
};

// Only NewTasksPaused: the task waits at its first line for the breakpoint.
class Options : public DebugOptionSource {
 public:
  // Gives 1 for NewTasksPaused and 0 for other names; the caller's default is ignored.
  std::int32_t Read(const char* name, std::int32_t) override { return std::string(name) == "NewTasksPaused"; }
};

// Builds a work folder with settings, project and source, compiles loop.ks there and returns the
// folder. The caller removes it.
fs::path Prepare() {
  char templ[] = "/tmp/qel-debugger-bench-XXXXXX";
  fs::path dir = mkdtemp(templ);
  fs::create_directories(dir / "win");
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  setenv("QEL_WINDIR", (dir / "win").c_str(), 1);
  setenv("QEL_RUNDIR", (dir / "run").c_str(), 1);
  // Each of these streams is a temporary that closes at the end of its statement, so the files are
  // complete before the compiler starts.
  std::ofstream(dir / "win" / "QEL.INI") << "[DLLs]\nDebug=" << QEL_ENGINED_PATH << "\n";
  std::ofstream(dir / "app.pym") << "[KLC]\nGenerateDebugSymbols=1\nGenerateLineMarks=1\n";
  std::ofstream(dir / "loop.ks") << kProgram;
  plat::SpawnOptions opt;
  opt.workingDir = dir.string();
  HANDLE h = plat::Spawn({QEL_COMPILER_PATH, "loop.ks", "app.pym"}, opt);
  DWORD code = 1;
  // The tests run in order: the process started, it ended within 60 seconds, its exit code could
  // be read, and that code is 0.
  if (!h || WaitForSingleObject(h, 60000) != WAIT_OBJECT_0 || !plat::GetExitCode(h, &code) || code != 0) {
    std::fprintf(stderr, "cannot compile the program\n");
    std::exit(1);
  }
  CloseHandle(h);
  return dir;
}

// Finds the code offset of the first line mark for kLoopLine, which main uses as the breakpoint's
// position. Without a symbol table or such a mark the program ends with code 1.
std::int32_t LoopMark(const fs::path& kxPath) {
  CKxFile kx;
  if (!kx.Open(kxPath.string()) || !kx.LoadSymbolTable()) std::exit(1);
  for (const kx::LineMark& m : kx.LineMarks())
    if (m.line == kLoopLine) return static_cast<std::int32_t>(m.offset);
  std::exit(1);
}

// Sorts its own copy, so the caller's order is kept. The index is rounded down: with 5000 samples,
// 0.5 gives index 2499 and 0.99 gives 4949. The vector must not be empty.
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

}  // namespace

int main() {
  fs::path dir = Prepare();
  DebugClient().SetServerProgram(QEL_DEBUGSVR_PATH);
  Shell shell(dir);
  Options options;
  CDebugManager manager(shell, options);
  manager.StartDebugging((dir / "loop.ks").string());
  // The first record is the new task's pause at its start. It supplies the task number and leaves
  // the queue empty for the timed rounds.
  std::int32_t task = shell.sink.Next().task;
  dbg::BreakpointSpec bp{dbg::kBreakpointTypeLine, task, LoopMark(dir / "loop.kx"), 0};
  if (DebugSetBreakpoint(&bp) != dbg::kDbgOk) return 1;

  std::vector<double> micros;
  micros.reserve(kRoundTrips);
  for (int n = 0; n < kRoundTrips; ++n) {
    // The time covers the resume call, the task's run to the breakpoint, the record's delivery and
    // the wake-up of Next. The first round starts from the task's first line, the later ones from
    // the breakpoint, one loop pass each.
    auto start = Clock::now();
    if (DebugResumeTask(task) != dbg::kDbgOk) return 1;
    shell.sink.Next();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::printf("breakpoint round trip (resume to the next stop record at the reader), %d stops: p50 %.1f us, p99 %.1f us\n",
              kRoundTrips, Percentile(micros, 0.5), Percentile(micros, 0.99));

  std::u16string buffer(dbg::kValueBufferUnits, u'\0');
  long calls = 0;
  auto start = Clock::now();
  // The task stays stopped after the last round, so the value does not change. The clock is read
  // once per call, and that cost is part of the rate.
  while (Clock::now() - start < kValueSpell) {
    if (DebugGetVarValue(task, 0, buffer.data()) != dbg::kDbgOk) return 1;
    ++calls;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("GetVarValue on the stopped task: %.0f calls/s (value \"%s\")\n", calls / seconds,
              plat::U16ToUtf8(buffer.c_str()).c_str());
  // Debugging ends before the folder holding the program is deleted.
  manager.EndDebugging();
  fs::remove_all(dir);
}
