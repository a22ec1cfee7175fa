/*
 * Points this process's environment at a fresh temporary folder, which is deleted with its
 * contents when the BenchDirs goes, so programs using it must have ended by then.
 */
#include "bench_support.h"

#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

BenchDirs::BenchDirs() {
  char tmpl[] = "/tmp/qel-bench-services-XXXXXX";
  root = mkdtemp(tmpl);
  std::filesystem::create_directories(root + "/win");
  setenv("QEL_WINDIR", (root + "/win").c_str(), 1);
  setenv("QEL_RUNDIR", (root + "/run").c_str(), 1);
}

BenchDirs::~BenchDirs() { std::filesystem::remove_all(root); }

HANDLE StartProgram(const std::vector<std::string>& argv) { return plat::Spawn(argv); }

bool Ended(HANDLE process) {
  bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

std::string LoadAverage() {
  std::string text;
  plat::ReadWholeFile("/proc/loadavg", text);
  // The nested searches find the third space: "0.52 0.58 0.59 1/467 999" gives "0.52 0.58 0.59",
  // and an empty text stays empty.
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
