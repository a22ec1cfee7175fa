/*
 * Prepares a temporary folder, builds a small call-answering program in it and runs the engine
 * there as a child process. The constructor makes the folder and sets the environment, Start
 * writes the input files, runs the two tools in turn and spawns the engine, and the destructor
 * lets the engine finish before it deletes the folder. The child processes get dir_ as working
 * directory, so the file names handed to them are relative. engine_ stays null until the spawn
 * succeeds, and both Ended and the destructor go by that.
 */
#include "bench_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "platform/sync.h"

namespace {

constexpr const char kProgram[] = R"(dec
  var calls : 5;
enddec
program
  calls = 0;
  while (calls < %CALLS%)
    TrunkWaitCall();
    TrunkAnswerCall();
    MediaWaitDigits(11, 60, 60, "#");
    TrunkDisconnect();
    calls = calls + 1;
  endwhile
endprogram
)";

}  // namespace

BenchLine::BenchLine(int calls) : calls_(calls) {
  // Drops the file name and one folder: /b/bin/bench gives /b, under which Bin looks for bin/.
  build_ = std::filesystem::path(plat::ExecutablePath()).parent_path().parent_path().string();
  char pattern[] = "/tmp/phonebenchXXXXXX";
  dir_ = mkdtemp(pattern);
  const std::string run = dir_ + "/run";
  mkdir(run.c_str(), 0700);
  ::setenv("QEL_WINDIR", dir_.c_str(), 1);
  ::setenv("QEL_RUNDIR", run.c_str(), 1);
  ::setenv("QEL_LIBPATH", (build_ + "/lib/qel").c_str(), 1);
}

BenchLine::~BenchLine() {
  if (engine_) {
    // Five seconds to end by itself, then it is killed; the second wait lets a killed engine go
    // before its folder is removed.
    if (WaitForSingleObject(engine_, 5000) != WAIT_OBJECT_0) plat::TerminateProcessHandle(engine_, 1);
    WaitForSingleObject(engine_, 5000);
    CloseHandle(engine_);
  }
  std::filesystem::remove_all(dir_);
}

std::string BenchLine::Bin(const std::string& name) const { return build_ + "/bin/" + name; }

// Gives the tool's exit code, or -1 when it could not be spawned. Empty arguments are dropped, not
// passed on as empty strings.
int BenchLine::Run(const std::string& tool, const std::string& arg1, const std::string& arg2) {
  std::vector<std::string> argv{Bin(tool)};
  for (const std::string& a : {arg1, arg2})
    if (!a.empty()) argv.push_back(a);
  plat::SpawnOptions opt;
  opt.workingDir = dir_;
  HANDLE h = plat::Spawn(argv, opt);
  if (!h) return -1;
  DWORD code = 255;
  WaitForSingleObject(h, 120000);
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  return static_cast<int>(code);
}

bool BenchLine::Start(std::string* why) {
  std::string program = kProgram;
  program.replace(program.find("%CALLS%"), 7, std::to_string(calls_));
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // compiler opens it.
  std::ofstream(dir_ + "/bench.ks") << program;
  std::ofstream(dir_ + "/bench.pym") << "[AutoStart]\nKXProgram1=bench.kx\n[Log]\nUnicode=0\n";
  std::ofstream(dir_ + "/Velim.INI") << "[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=played.wav\n";
  if (Run("ivr-profile") != 0) return *why = "ivr-profile failed", false;
  if (Run("compiler", "bench.ks", "bench.pym") != 0) return *why = "the compiler failed", false;
  plat::SpawnOptions opt;
  opt.workingDir = dir_;
  opt.stdoutFd = open((dir_ + "/engine.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  opt.stderrFd = opt.stdoutFd;
  engine_ = plat::Spawn({Bin("engine"), "bench.pym"}, opt);
  // The parent's copy of the log descriptor is of no use once the spawn has been tried, whether it
  // worked or not.
  close(opt.stdoutFd);
  if (!engine_) return *why = "the engine did not start", false;
  return true;
}

// A zero timeout only polls. An engine that was never started counts as ended.
bool BenchLine::Ended() { return !engine_ || WaitForSingleObject(engine_, 0) == WAIT_OBJECT_0; }
