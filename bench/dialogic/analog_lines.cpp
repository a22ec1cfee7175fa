// One engine carrying 240, 960, 2,400 and 4,800 analog lines of the simulated
// board (10 to 200 boards of 24 lines), in real time. The engine runs
// analog_lines.ks, one task per line, on the profile the board's scan
// writes (analog trunk paired with its voice channel); each task answers,
// plays a 5-second prompt, waits for four keys and hangs up, call after
// call. The board's call generator rings each line again 1.5 s after its
// hang-up (the analog trunk keeps a line on hook for 1 s after a call before
// it takes the next: a ring in that time goes unanswered) and presses the
// keys 0.1 s after the prompt. Measured over a
// window of calling that starts once every task waits for calls
// (BENCH_WINDOW_S, default 30 s; calls still up at its end run to their end):
//   offered_per_s      calls the generator placed (rang) per real second
//   calls_per_s        completed calls per real second
//   cpu_ms_per_call    processor time of the engine process (the board runs
//                      inside it) per completed call
//   engine_ms_per_call the part of it outside the board's own threads (named
//                      simboard-*): what the engine costs beside a real board
//   board_ms_per_call  the board's threads' part
//   cores              the process's processor time per second of the window
//   start_cpu_s        the engine's processor time (the board's threads left
//                      out) from its start until every line waits for calls
//   clock_hold_max_ms  the longest the board's clock held the board's lock
//   lock_wait_max_ms   the longest a vendor call waited for that lock
//   rss_mb             the engine's resident memory at the window's end
//   prompt_p50/p99_ms  the answer's completion to the start of the first play
//   resume_p50/p99_ms  event-to-resume: a completion event of a connected
//                      line (hook switch, play, digits, the caller's
//                      hang-up) to the next function its task starts on it
//   abandoned          rings nobody answered within 10 s
// For each size, the threads that took most of the processor are printed.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLinesPerBoard = 24;
constexpr int kPromptSeconds = 5;
constexpr int kRate = 8000;
// Past the trunk's on-hook guard after a call (1 s by default).
constexpr int kGapMs = 1500;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The simulated board's inventory.
std::string Inventory(int lines, const std::string& control) {
  std::string text = "[Simulator]\nTimeScale=1\nCapture=off\nControl=" + control + "\n";
  for (int b = 1; b * kLinesPerBoard <= lines; ++b)
    text += "[Board" + std::to_string(b) + "]\nKind=analog\nChannels=" + std::to_string(kLinesPerBoard) + "\n";
  return text;
}

// Five seconds of a quiet tone, 8 kHz 16-bit mono.
std::string PromptWave() {
  std::string pcm;
  for (int i = 0; i < kPromptSeconds * kRate; ++i) {
    auto v = static_cast<int16_t>(3000 * std::sin(2 * M_PI * 440.0 * i / kRate));
    pcm += static_cast<char>(v & 0xFF);
    pcm += static_cast<char>((v >> 8) & 0xFF);
  }
  auto le = [](uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  return "RIFF" + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(kRate, 4) +
         le(kRate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(pcm.size(), 4) + pcm;
}

// Processor ticks (user and system) of /proc/<pid>[/task/<tid>]/stat.
bool StatTicks(const std::string& statPath, std::string* name, long* ticks) {
  std::string s = Slurp(statPath);
  size_t open = s.find('('), close = s.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  if (name) *name = s.substr(open + 1, close - open - 1);
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  *ticks = utime + stime;
  return true;
}

// Ticks of each thread of the process, by thread id.
std::map<std::string, std::pair<std::string, long>> ThreadTicks(pid_t pid) {
  std::map<std::string, std::pair<std::string, long>> out;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string name;
    long ticks = 0;
    if (StatTicks(dir + "/" + e->d_name + "/stat", &name, &ticks)) out[e->d_name] = {name, ticks};
  }
  closedir(d);
  return out;
}

long StatusKb(pid_t pid, const std::string& key) {
  std::istringstream in(Slurp("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

// The words "key=value" of a report line.
std::map<std::string, double> Words(const std::string& text) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    if (size_t eq = w.find('='); eq != std::string::npos) out[w.substr(0, eq)] = std::atof(w.c_str() + eq + 1);
  return out;
}

class Run {
 public:
  explicit Run(int lines) : lines_(lines), control_("qel-bench-lines-" + std::to_string(getpid())) {
    char tmpl[] = "/tmp/qel-analog-lines-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~Run() {
    if (engine_ > 0) kill(engine_, SIGKILL), waitpid(engine_, nullptr, 0);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Profile, program and engine; "" once every line waits for calls, with
  // the engine's processor time until then in 'startCpuS'.
  std::string Start(double* startCpuS) {
    const std::string win = dir_ + "/win", run = dir_ + "/run";
    std::system(("mkdir -p '" + win + "' && mkdir -m 0700 '" + run + "'").c_str());
    setenv("QEL_WINDIR", win.c_str(), 1);
    setenv("QEL_RUNDIR", run.c_str(), 1);
    setenv("QEL_LIBPATH", QEL_LIB_DIR, 1);
    setenv("QEL_HEADLESS", "1", 1);
    setenv("BENCH_LINES", std::to_string(lines_).c_str(), 1);
    setenv("BENCH_DIR", dir_.c_str(), 1);
    setenv("BENCH_PROMPT", (dir_ + "/prompt.wav").c_str(), 1);
    if (!WriteFile(win + "/simboard.ini", Inventory(lines_, control_)) ||
        !WriteFile(dir_ + "/scan.ini", Inventory(lines_, "off")) ||
        !WriteFile(win + "/Velim.INI", "[Profile]\nPath=Profile\n") || !WriteFile(dir_ + "/prompt.wav", PromptWave()) ||
        !WriteFile(dir_ + "/analog_lines.pym", "[AutoStart]\nKXProgram1=analog_lines.kx\n[GUI]\nStopIfNoTasks=1\n"
                                               "[Task]\nMaxCount=" + std::to_string(lines_ + 16) + "\n"))
      return "the work folder " + dir_ + " cannot be written";
    std::system(("cp '" BENCH_SOURCE_DIR "/analog_lines.ks' '" + dir_ + "/'").c_str());
    if (Shell("QEL_SIMBOARD='" + dir_ + "/scan.ini' '" QEL_BIN_DIR "/ivr-profile' --board") != 0)
      return "the board's scan failed";
    if (Shell("cd '" + dir_ + "' && '" QEL_BIN_DIR "/compiler' analog_lines.ks analog_lines.pym") != 0)
      return "analog_lines.ks did not compile";
    engine_ = fork();
    if (engine_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      freopen("engine.txt", "w", stdout);
      freopen("engine.txt", "a", stderr);
      execl(QEL_BIN_DIR "/engine", "engine", "analog_lines.pym", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::minutes(10);
    while (!Exists(dir_ + "/ready")) {
      if (waitpid(engine_, nullptr, WNOHANG) == engine_) return engine_ = 0, "the engine ended: " + Slurp(dir_ + "/engine.txt");
      if (Clock::now() > deadline) return "the lines did not all wait for calls within 10 minutes";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *startCpuS = Seconds(EngineTicks(ThreadTicks(engine_)));
    return {};
  }

  // Calls for 'seconds'; "" with the figures in 'counters'.
  std::string Measure(int seconds, benchmark::UserCounters& counters) {
    const std::string stat = "/proc/" + std::to_string(engine_) + "/stat";
    long ticksBefore = 0, ticksAfter = 0;
    auto threadsBefore = ThreadTicks(engine_);
    StatTicks(stat, nullptr, &ticksBefore);
    const long boardBefore = BoardTicks(threadsBefore);
    const auto from = Clock::now();
    std::string reply = Simctl("calls all for=" + std::to_string(seconds) +
                               "s keys=1234 gap=" + std::to_string(kGapMs) + "ms think=100ms abandon=10s spread=" +
                               std::to_string(kPromptSeconds) + "s");
    if (reply.rfind("ok", 0) != 0) return "the call generator did not start: " + reply;
    long rssKb = 0;
    std::string report;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      if (!rssKb && Clock::now() - from >= std::chrono::seconds(seconds)) rssKb = StatusKb(engine_, "VmRSS");
      report = Simctl("calls-report");
      if (report.rfind("ok", 0) != 0) return "the board stopped answering: " + report;
      if (report.find("running=0") != std::string::npos) break;
      if (Clock::now() - from > std::chrono::seconds(seconds + 120)) return "the calls did not end: " + report;
    }
    StatTicks(stat, nullptr, &ticksAfter);
    auto threadsAfter = ThreadTicks(engine_);
    const double window = std::chrono::duration<double>(Clock::now() - from).count();
    const double cpu = Seconds(ticksAfter - ticksBefore);
    const double board = Seconds(BoardTicks(threadsAfter) - boardBefore);
    auto r = Words(report);
    if (r["completed"] <= 0) return "no call completed: " + report;
    counters["calls_per_s"] = r["calls_per_s"];
    counters["offered_per_s"] = r["elapsed_s"] > 0 ? r["placed"] / r["elapsed_s"] : 0;
    counters["cpu_ms_per_call"] = cpu * 1000 / r["completed"];
    counters["engine_ms_per_call"] = (cpu - board) * 1000 / r["completed"];
    counters["board_ms_per_call"] = board * 1000 / r["completed"];
    counters["cores"] = cpu / window;
    counters["rss_mb"] = static_cast<double>(rssKb ? rssKb : StatusKb(engine_, "VmRSS")) / 1024;
    counters["prompt_p50_ms"] = r["prompt_p50_ms"];
    counters["prompt_p99_ms"] = r["prompt_p99_ms"];
    counters["resume_p50_ms"] = r["resume_p50_ms"];
    counters["resume_p99_ms"] = r["resume_p99_ms"];
    counters["abandoned"] = r["abandoned"];
    counters["clock_hold_max_ms"] = r["clock_hold_max_ms"];
    counters["lock_wait_max_ms"] = r["lock_wait_max_ms"];
    PrintBusiestThreads(threadsBefore, threadsAfter, window);
    return {};
  }

  // The tasks end once the stop file is there.
  void Stop() {
    WriteFile(dir_ + "/stop", "");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (engine_ > 0 && Clock::now() < deadline) {
      if (waitpid(engine_, nullptr, WNOHANG) == engine_) engine_ = 0;
      else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  static double Seconds(long ticks) { return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)); }

  // Ticks of the board's own threads (a user runs a real board instead).
  static long BoardTicks(const std::map<std::string, std::pair<std::string, long>>& threads) {
    long ticks = 0;
    for (const auto& [tid, t] : threads)
      if (t.first.rfind("simboard-", 0) == 0) ticks += t.second;
    return ticks;
  }

  // The process's ticks less the board's threads' (ended threads count too).
  long EngineTicks(const std::map<std::string, std::pair<std::string, long>>& threads) const {
    long total = 0;
    StatTicks("/proc/" + std::to_string(engine_) + "/stat", nullptr, &total);
    return total - BoardTicks(threads);
  }

  static int Shell(const std::string& command) {
    int rc = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  std::string Simctl(const std::string& command) {
    std::string line = "'" QEL_BIN_DIR "/simctl' --board " + control_ + " " + command + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    if (!p) return "simctl did not start";
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
  }

  void PrintBusiestThreads(const std::map<std::string, std::pair<std::string, long>>& before,
                           const std::map<std::string, std::pair<std::string, long>>& after, double window) {
    std::vector<std::pair<long, std::string>> used;
    for (const auto& [tid, t] : after) {
      auto b = before.find(tid);
      used.push_back({t.second - (b == before.end() ? 0 : b->second.second), t.first + "/" + tid});
    }
    std::sort(used.rbegin(), used.rend());
    std::printf("%d lines: %zu threads; busiest:", lines_, after.size());
    for (size_t i = 0; i < used.size() && i < 4; ++i)
      std::printf(" %s %.0f%%", used[i].second.c_str(),
                  100.0 * static_cast<double>(used[i].first) / static_cast<double>(sysconf(_SC_CLK_TCK)) / window);
    std::printf(" of a core\n");
  }

  int lines_;
  std::string control_, dir_;
  pid_t engine_ = 0;
};

void AnalogLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const char* w = getenv("BENCH_WINDOW_S");
  const int seconds = w && std::atoi(w) > 0 ? std::atoi(w) : 30;
  for (auto _ : state) {
    Run run(lines);
    double startCpuS = 0;
    if (std::string why = run.Start(&startCpuS); !why.empty()) return state.SkipWithError(why.c_str());
    state.counters["start_cpu_s"] = startCpuS;
    if (std::string why = run.Measure(seconds, state.counters); !why.empty()) return state.SkipWithError(why.c_str());
    run.Stop();
  }
}

BENCHMARK(AnalogLines)->Arg(240)->Arg(960)->Arg(2400)->Arg(4800)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
