// Calls per second on 24 and 240 analog lines of the simulated board, the
// board's call generator ringing each line again 2 s after its hang-up and
// pressing four keys 0.1 s after the prompt, time ten times faster than real
// (the prompt plays for 0.5 s).
// Two sides in the same run, each a process of its own measured alike:
//   vo_*   one voice object per line, each on a thread of its own (this
//          program started again with --voice-lines)
//   qel_*  the engine running the same call flow in QEL, one task per line
//          (bench/dialogic/analog_lines.ks)
// Each line answers, plays a 5-second prompt, collects four keys and hangs
// up. Figures over a window of calling (BENCH_WINDOW_S, default 20 s; calls
// up at its end run to their end), from the board's report and /proc:
//   *_calls_per_s    completed calls per real second
//   *_cpu_ms         processor time of the side's process per completed call
//   *_prompt_p50/p99_ms  the answer to the start of the first play
//   cpu_ratio        vo_cpu_ms / qel_cpu_ms
#include "call_board.h"
#include "voice_lines.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPromptSeconds = 5;
constexpr int kRate = 8000;
constexpr int kDefaultWindowSeconds = 20;
constexpr int kSpareTasks = 16;  // the engine's first task and room beside the line tasks
constexpr auto kStartLimit = std::chrono::minutes(5);
constexpr auto kEndLimit = std::chrono::seconds(120);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool Present(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int Shell(const std::string& command) {
  int rc = std::system((command + " > /dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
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

// Processor seconds (user and system) of a process so far.
double ProcessSeconds(pid_t pid) {
  std::string s = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::atol(field.c_str());
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The words "key=value" of a report line.
std::map<std::string, double> ReportWords(const std::string& text) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    if (size_t eq = w.find('='); eq != std::string::npos) out[w.substr(0, eq)] = std::atof(w.c_str() + eq + 1);
  return out;
}

struct Figures {
  double callsPerS = 0, cpuMsPerCall = 0, promptP50Ms = 0, promptP99Ms = 0, abandoned = 0;
};

// One side: its work folder, its board's control socket and its process.
class Side {
 public:
  Side(const char* name, int lines)
      : lines_(lines), control_(std::string("qel-bench-") + name + "-" + std::to_string(getpid())) {
    char tmpl[] = "/tmp/qel-bench-calls-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~Side() {
    if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  // The voice objects in this program started again.
  std::string StartVoiceObjects() {
    if (dir_.empty() || !WriteAll(dir_ + "/prompt.wav", PromptWave())) return "no work folder";
    std::string why = Spawn({"/proc/self/exe", kVoiceLinesArg, std::to_string(lines_), dir_, control_}, {});
    rundir_ = ReadAll(dir_ + "/rundir");
    return why;
  }

  // The profile of the board's scan, the program compiled, the engine.
  std::string StartEngine() {
    const std::string win = dir_ + "/win", run = rundir_ = dir_ + "/run";
    if (dir_.empty() || Shell("mkdir -p '" + win + "' && mkdir -m 0700 '" + run + "'") != 0) return "no work folder";
    if (!WriteAll(win + "/simboard.ini", BenchBoardHeader(control_) + BenchBoards(lines_)) ||
        !WriteAll(dir_ + "/scan.ini", BenchBoardHeader("off") + BenchBoards(lines_)) ||
        !WriteAll(win + "/Velim.INI", "[Profile]\nPath=Profile\n") || !WriteAll(dir_ + "/prompt.wav", PromptWave()) ||
        !WriteAll(dir_ + "/analog_lines.pym",
                  "[AutoStart]\nKXProgram1=analog_lines.kx\n[GUI]\nStopIfNoTasks=1\n"
                  "[Task]\nMaxCount=" +
                      std::to_string(lines_ + kSpareTasks) + "\n"))
      return "the work folder " + dir_ + " cannot be written";
    const std::vector<std::string> env = {"QEL_WINDIR=" + win,
                                          "QEL_RUNDIR=" + run,
                                          "QEL_LIBPATH=" QEL_BENCH_LIB_DIR,
                                          "QEL_HEADLESS=1",
                                          "BENCH_LINES=" + std::to_string(lines_),
                                          "BENCH_DIR=" + dir_,
                                          "BENCH_PROMPT=" + dir_ + "/prompt.wav"};
    std::string prefix;
    for (const std::string& e : env) prefix += "'" + e + "' ";
    if (Shell("cp '" QEL_BENCH_ENGINE_PROGRAM "' '" + dir_ + "/analog_lines.ks'") != 0 ||
        Shell("env " + prefix + "QEL_SIMBOARD='" + dir_ + "/scan.ini' '" QEL_BENCH_BIN_DIR "/ivr-profile' --board") !=
            0)
      return "the board's scan failed";
    if (Shell("cd '" + dir_ + "' && '" QEL_BENCH_BIN_DIR "/compiler' analog_lines.ks analog_lines.pym") != 0)
      return "analog_lines.ks did not compile";
    return Spawn({QEL_BENCH_BIN_DIR "/engine", "analog_lines.pym"}, env);
  }

  // "" once every line waits for calls.
  std::string WaitReady() {
    const auto deadline = Clock::now() + kStartLimit;
    while (!Present(dir_ + "/ready")) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return pid_ = 0, "the side ended: " + ReadAll(dir_ + "/out.txt");
      if (Clock::now() > deadline) return "the lines did not all wait for calls in time";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  // Calls for 'seconds'; "" with the figures.
  std::string Measure(int seconds, Figures& f) {
    const double cpuBefore = ProcessSeconds(pid_);
    const auto from = Clock::now();
    // The generator's timers run on the board's clock, but for the gap:
    // keys 0.1 s and give-up 10 s after, first rings spread over 0.5 s, in
    // real time. A ring sooner than about 2 s after the hang-up goes unseen
    // by the trunk at this time scale.
    std::string reply = Simctl("calls all for=" + std::to_string(seconds) +
                               "s keys=1234 gap=2000ms think=" + std::to_string(100 * kBenchTimeScale) +
                               "ms abandon=" + std::to_string(10 * kBenchTimeScale) +
                               "s spread=" + std::to_string(kPromptSeconds) + "s");
    if (reply.rfind("ok", 0) != 0) return "the call generator did not start: " + reply;
    std::string report;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      report = Simctl("calls-report");
      if (report.rfind("ok", 0) != 0) return "the board stopped answering: " + report;
      if (report.find("running=0") != std::string::npos) break;
      if (Clock::now() - from > std::chrono::seconds(seconds) + kEndLimit) return "the calls did not end: " + report;
    }
    const double cpu = ProcessSeconds(pid_) - cpuBefore;
    auto r = ReportWords(report);
    if (r["completed"] <= 0) return "no call completed: " + report;
    f = {r["calls_per_s"], cpu * 1000 / r["completed"], r["prompt_p50_ms"], r["prompt_p99_ms"], r["abandoned"]};
    return {};
  }

  // The lines end once the stop file is there.
  void Stop() {
    WriteAll(dir_ + "/stop", "");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && Clock::now() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_)
        pid_ = 0;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  // Starts 'args' in the work folder with 'env' added, its output in out.txt.
  std::string Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> all(env);
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : all) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string out = dir_ + "/out.txt";
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
        _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return pid_ > 0 ? WaitReady() : "fork failed";
  }

  std::string Simctl(const std::string& command) {
    std::string line =
        "QEL_RUNDIR='" + rundir_ + "' '" QEL_BENCH_BIN_DIR "/simctl' --board " + control_ + " " + command + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    if (!p) return "simctl did not start";
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
  }

  int lines_;
  std::string control_, dir_, rundir_;
  pid_t pid_ = 0;
};

void Report(benchmark::UserCounters& counters, const std::string& prefix, const Figures& f) {
  counters[prefix + "calls_per_s"] = f.callsPerS;
  counters[prefix + "cpu_ms"] = f.cpuMsPerCall;
  counters[prefix + "prompt_p50_ms"] = f.promptP50Ms;
  counters[prefix + "prompt_p99_ms"] = f.promptP99Ms;
  counters[prefix + "abandoned"] = f.abandoned;
}

void BM_CallsVoiceObjectsAndEngine(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const char* w = getenv("BENCH_WINDOW_S");
  const int seconds = w && std::atoi(w) > 0 ? std::atoi(w) : kDefaultWindowSeconds;
  for (auto _ : state) {
    Figures vo, qel;
    {
      Side side("vo", lines);
      std::string why = side.StartVoiceObjects();
      if (why.empty()) why = side.Measure(seconds, vo);
      if (!why.empty()) return state.SkipWithError(("voice objects: " + why).c_str());
      side.Stop();
    }
    {
      Side side("qel", lines);
      std::string why = side.StartEngine();
      if (why.empty()) why = side.Measure(seconds, qel);
      if (!why.empty()) return state.SkipWithError(("engine: " + why).c_str());
      side.Stop();
    }
    Report(state.counters, "vo_", vo);
    Report(state.counters, "qel_", qel);
    state.counters["cpu_ratio"] = vo.cpuMsPerCall / qel.cpuMsPerCall;
  }
}
BENCHMARK(BM_CallsVoiceObjectsAndEngine)->Arg(24)->Arg(240)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
