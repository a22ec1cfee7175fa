/*
 * Gives each test a temporary directory of its own and runs the engine there, either as a child
 * process or inside the test process. Both ways tell the engine its folders through QEL_WINDIR and
 * QEL_RUNDIR: a child gets them in its extra environment, the test process sets them for itself
 * and changes into the directory. In process, start_engine_in_process comes first, since it writes
 * the app.pym that load_in_process compiles against; step_until then drives the tasks. Results
 * come back through the exit code, the log file, the console rows or a task's variables.
 */
#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

RunDir::RunDir() {
  // mkdtemp writes the final name over the X's, so the template must be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/qel-engine-XXXXXX";
  dir = mkdtemp(tmpl);
  win = dir + "/win";
  rundir = dir + "/run";
  fs::create_directory(win);
  fs::create_directory(rundir);
  // create_directory leaves the mode to the umask; this sets it to exactly 0700.
  fs::permissions(rundir, fs::perms::owner_all);
}

// The error_code form does not throw, which a destructor must not do; what cannot be removed is
// left behind.
RunDir::~RunDir() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::string RunDir::path(const std::string& name) const { return dir + "/" + name; }

// The temporary stream closes at the end of the statement, so the file is complete before a
// compiler or host opens it.
void RunDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(path(name), std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string RunDir::read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> RunDir::env() const {
  return {"QEL_WINDIR=" + win, "QEL_RUNDIR=" + rundir};
}

// A failed compile is recorded as a test failure, but the .kx path is returned all the same.
// QEL_COMPILER must be set.
std::string RunDir::compile(const std::string& name, const std::string& source, const std::string& pym) {
  write(name + ".ks", source);
  int rc = run(std::getenv("QEL_COMPILER"), {name + ".ks", pym});
  EXPECT_EQ(rc, 0) << "compiling " << name;
  return path(name + ".kx");
}

// The host's path doubles as argv[0]. The handle returned goes to wait(), which closes it; null
// means that the process did not start.
void* RunDir::start(const std::string& host, const std::vector<std::string>& args) {
  std::vector<std::string> argv{host};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::SpawnOptions opt;
  opt.workingDir = dir;
  opt.extraEnv = env();
  return plat::Spawn(argv, opt);
}

// On a timeout the process is ended and waited for, and the result is -1, not the 99 it was ended
// with. The handle is closed on both paths, so wait may be called only once for each process.
int RunDir::wait(void* process, int timeoutMs) {
  HANDLE h = static_cast<HANDLE>(process);
  if (WaitForSingleObject(h, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
    plat::TerminateProcessHandle(h, 99);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    return -1;
  }
  DWORD code = 0;
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  return static_cast<int>(code);
}

int RunDir::run(const std::string& host, const std::vector<std::string>& args, int timeoutMs) {
  void* p = start(host, args);
  // -2 means never started, which keeps it apart from the -1 of a timeout.
  if (!p) return -2;
  return wait(p, timeoutMs);
}

std::string RunDir::log() const {
  std::string raw = read("QEL.log");
  std::string text;
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    std::u16string w;
    // Joins two bytes, low one first: 41 00 gives 'A'. An odd byte at the end, as from a
    // half-written character, is left out.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
      w += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
    // Takes out every byte order mark, not just the one at the start, so none can break a line
    // comparison.
    w.erase(std::remove(w.begin(), w.end(), u'\xFEFF'), w.end());
    text = plat::U16ToUtf8(w);
  } else {
    text = raw;
  }
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string host_path() { return std::getenv("QEL_ENGINE_HOST"); }
std::string testhost_path() { return std::getenv("QEL_ENGINE_TESTHOST"); }

// The whole line must fit the pattern: "123456 123456.78 a:00ff[2] hi" gives "hi", and a line
// without such a stamp is dropped.
std::vector<std::string> task_lines(const std::string& log) {
  static const std::regex stamp(R"(^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[\d+\] (.*)$)");
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, stamp)) out.push_back(m[1]);
  return out;
}

LoadedProgram* load_in_process(RunDir& d, const std::string& name, const std::string& source) {
  d.compile(name, source);
  LoadedProgram* p = nullptr;
  // The bare name is enough because start_engine_in_process has made the run directory the current
  // one.
  EXPECT_EQ(load_program(u16(name.c_str()), &p), 0) << name;
  return p;
}

// The settings must be loaded before the start steps, which run in this order. A failed ASSERT
// leaves only this function, so the calling test goes on after it.
void start_engine_in_process(RunDir& d, const std::string& pymText) {
  setenv("QEL_WINDIR", d.win.c_str(), 1);
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  ASSERT_EQ(chdir(d.dir.c_str()), 0);
  d.write("app.pym", pymText);
  ASSERT_TRUE(settings_load(d.path("app.pym"), [](const std::string& m) { ADD_FAILURE() << m; }));
  register_core_builtins();
  ASSERT_TRUE(VariableOnPymStart());
  ASSERT_TRUE(CommandWindowOnPymStart());
  ASSERT_TRUE(LogOnPymStart());
  ASSERT_TRUE(TaskOnPymStart());
  ASSERT_TRUE(BiTraceOnPymStart());
}

std::string console_text() {
  std::string out;
  for (int r = 0; r < kConsoleRows; ++r) {
    std::u16string row = console().row_text(r);
    // Each character is narrowed to one byte, so the result is right for ASCII text only.
    if (!row.empty()) out += std::string(row.begin(), row.end()) + "\n";
  }
  return out;
}

std::u16string var_text(TaskContext* t, int var) {
  char16_t buf[64] = {};
  EXPECT_EQ(task_get_var(t->number, var, buf, 64), 0);
  return buf;
}

bool step_until(const std::function<bool()>& done, int limit) {
  // The condition is checked before each pass, so a condition that already holds runs nothing. It
  // is asked once more after the loop, so one met by the last allowed pass still counts.
  for (int i = 0; i < limit && !done(); ++i) schedule_passes(1);
  bool held = done();
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  return held;
}
