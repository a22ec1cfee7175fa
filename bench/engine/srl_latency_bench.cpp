// Board event to task resume: the engine host runs one task that waits, 200
// times over, for an event the simulated board posts for a device of a
// plug-in, beside 0, 100 and 1,000 tasks that never stop running. The plug-in
// times each event from its post to the resume of the waiting task; the
// median and the 99th percentile are printed per count of running tasks.
//   engine_srl_latency_bench [samples]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read_log(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  bool wide = raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE;
  for (std::size_t i = wide ? 2 : 0; i < raw.size(); i += wide ? 2 : 1)
    if (raw[i] != '\0' && static_cast<unsigned char>(raw[i]) < 0x80) text += raw[i];
  return text;
}

int run(const std::string& dir, const std::string& cmd) {
  std::string line = "cd '" + dir + "' && " + cmd + " > /dev/null 2>&1";
  int rc = std::system(line.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string measure(int running, int samples) {
  char tmpl[] = "/tmp/qel-srl-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  fs::create_directory(dir + "/win");
  std::ofstream(dir + "/app.pym") << "[AutoStart]\nKXProgram1=lat.kx\n[GUI]\nStopIfNoTasks=1\nShowCtlPanel=0\n"
                                     "[RLLs]\nRLL1=tplugsrl.dll\n[Task]\nMaxCount=1100\n";
  std::ofstream(dir + "/busy.ks") << "dec\n  var n : 10;\nenddec\nprogram\n"
                                     "  while (strcmp(glb_get(1), \"stop\") ne 0)\n    n++;\n  endwhile\nendprogram\n";
  std::ofstream(dir + "/lat.ks") << "dec\n  var i : 10, k : 10;\n  rll \"tplugsrl.dll\";\nenddec\nprogram\n"
                                    "  for (i = 0; i < " << running << "; i++)\n    k = spawn(\"busy\");\n  endfor\n"
                                    "  sleep(5);\n"
                                    "  for (i = 0; i < " << samples << "; i++)\n    k = srl_event(i % 100 + 1);\n  endfor\n"
                                    "  pymlog(\"latency \", srl_latency());\n  glb_set(1, \"stop\");\nendprogram\n";
  std::string env = "QEL_WINDIR='" + dir + "/win' QEL_RUNDIR='" + dir + "/win' QEL_HEADLESS=1 QEL_LIBPATH='" +
                    QEL_LIB_DIR + "' ";
  std::string result = "engine failed";
  if (run(dir, env + "'" QEL_COMPILER_PATH "' busy.ks app.pym") == 0 &&
      run(dir, env + "'" QEL_COMPILER_PATH "' lat.ks app.pym") == 0 &&
      run(dir, env + "timeout 600 '" QEL_ENGINE_PATH "' app.pym") == 0) {
    std::smatch m;
    std::string log = read_log(dir + "/QEL.log");
    if (std::regex_search(log, m, std::regex(R"(latency n=(\d+) p50=(\d+) p99=(\d+))")))
      result = "events " + m[1].str() + "  p50 " + m[2].str() + " us  p99 " + m[3].str() + " us";
  }
  fs::remove_all(dir);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::atoi(argv[1]) : 200;
  std::printf("board event to task resume (poll interval [SRL] IntervalMs, default 25 ms)\n");
  for (int running : {0, 100, 1000})
    std::printf("%5d running tasks: %s\n", running, measure(running, samples).c_str());
  return 0;
}
