// Every program that writes files, run as built under a small file-size
// limit with SIGXFSZ at its default, as a user's shell leaves it: a write
// past the limit fails (EFBIG, as on a full disk) and the program reports
// it, exiting with its own error (a windowed program keeps running after
// removing its failed save's temporary, on its way to its error box),
// instead of being killed by the signal.
//
// Not in the table: linecfg writes only when the user saves in its window;
// profedit's writes at its start are never larger than those of the
// configurator it runs first under the same limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_file.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;

// How long a row may take before it counts as hanging: far more than any
// takes on a slow machine; only a broken program ever waits it out.
constexpr int kHangMs = 240000;

struct File {
  std::string name, bytes;
};

struct Step {   // a program run first, without the limit, to make an input
  std::string program;
  std::vector<std::string> args;
  std::string folder;   // under the row's folder
};

struct Row {
  const char* name = "";
  std::string program{};
  std::vector<std::string> args{};
  std::vector<File> files{};
  std::vector<Step> prepare{};
  rlim_t limit = 0;
  std::string folder{};            // where it runs, under the row's folder
  bool stdoutToFile = false;       // its standard output is a file under the limit
  int code = 0;                    // its exit code
  std::vector<std::string> says{}; // each in what it prints
  bool once = false;               // the first of them only once
  std::string leaves{};            // a file it makes once it has got past the failure
  std::string savesIn{};           // windowed: the folder of the save it fails
  std::vector<std::string> env{};
};

struct Outcome {
  bool exited = false;
  int code = -1;
  int signal = 0;
  bool failedSaveRemoved = false;   // its save's temporary went: it lives on past the failure
  std::string output;
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::string Built(const std::string& relative) {
  const char* dir = std::getenv("QEL_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

// The child: the limit and the signal's default, as a shell leaves them.
[[noreturn]] void ExecLimited(const Row& row, const fs::path& dir, int out) {
  if (::chdir((dir / row.folder).c_str()) != 0) ::_exit(126);
  const int in = ::open("/dev/null", O_RDONLY);
  const int standardOut = row.stdoutToFile ? ::open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600) : out;
  ::dup2(in, STDIN_FILENO);
  ::dup2(standardOut, STDOUT_FILENO);
  ::dup2(out, STDERR_FILENO);
  for (const std::string& e : row.env) ::putenv(const_cast<char*>(e.c_str()));
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = row.limit;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv{const_cast<char*>(row.program.c_str())};
  for (const std::string& a : row.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string path = Built("bin/" + row.program);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

// True once a temporary in the watched folder is removed, which a save does
// only when it failed.
bool FailedSaveRemoved(int watch) {
  alignas(inotify_event) char buffer[4096];
  const long n = ::read(watch, buffer, sizeof buffer);
  for (long at = 0; at < n;) {
    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
    if ((e->mask & IN_DELETE) && e->len && plat::IsTemporaryName(e->name)) return true;
    at += long(sizeof(inotify_event) + e->len);
  }
  return false;
}

Outcome RunLimited(const Row& row, const fs::path& dir) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) ExecLimited(row, dir, pipe[1]);
  ::close(pipe[1]);
  const int exited = int(::syscall(SYS_pidfd_open, child, 0));
  const int watch = row.savesIn.empty() ? -1 : ::inotify_init1(IN_CLOEXEC);
  if (watch >= 0) ::inotify_add_watch(watch, (dir / row.savesIn).c_str(), IN_DELETE);
  Outcome o;
  int output = pipe[0];
  for (bool ended = false; !ended;) {
    pollfd fds[3] = {{output, POLLIN, 0}, {exited, POLLIN, 0}, {watch, POLLIN, 0}};
    if (::poll(fds, 3, kHangMs) <= 0) {
      ::kill(child, SIGKILL);
      o.output += "\n[neither ended nor failed a save in time]";
      break;
    }
    if (fds[0].revents) {
      char buf[4096];
      const long n = ::read(output, buf, sizeof buf);
      if (n > 0) o.output.append(buf, std::size_t(n));
      else output = -1;   // closed: it has ended, or soon will
    }
    if (fds[2].revents && FailedSaveRemoved(watch)) {
      o.failedSaveRemoved = true;
      ::kill(child, SIGKILL);
    }
    ended = (fds[1].revents & POLLIN) || (exited < 0 && output < 0);
  }
  // What it printed last; a program it started may still hold the pipe.
  ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
  char rest[4096];
  for (long n; (n = ::read(pipe[0], rest, sizeof rest)) > 0;) o.output.append(rest, std::size_t(n));
  int status = 0;
  ::waitpid(child, &status, 0);
  o.exited = WIFEXITED(status);
  o.code = o.exited ? WEXITSTATUS(status) : -1;
  o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  ::close(pipe[0]);
  if (exited >= 0) ::close(exited);
  if (watch >= 0) ::close(watch);
  if (row.stdoutToFile) o.output += qeltest::ReadFile(dir / row.folder / "output.txt");
  return o;
}

// A tenth of a second of silence, 8 kHz 16-bit mono: the wave device's input.
std::string Silence() {
  constexpr std::uint32_t kRate = 8000, kBytes = kRate / 10 * 2;
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  return "RIFF" + u32(36 + kBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(kRate) + u32(kRate * 2) + u16(2) +
         u16(16) + "data" + u32(kBytes) + std::string(kBytes, '\0');
}

class FileSizeLimit : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = qeltest::FreshDir("file-size-limit"); }
  void TearDown() override { fs::remove_all(dir_); }

  // A row's folder with its own Windows, runtime, temporary and data
  // folders, and the environment that names them.
  static std::vector<std::string> MakeFolder(const fs::path& dir) {
    for (const char* d : {"win/registry", "run", "tmp", "data/mime/packages", "out", "x"}) fs::create_directories(dir / d);
    fs::permissions(dir / "run", fs::perms::owner_all);
    qeltest::WriteFile(dir / "win" / "Velim.INI", "[Profile]\nPath=profile\n[WaveDevice]\nBackend=file\nOutputFile=" +
                                                      (dir / "out.wav").string() + "\nInputFile=" +
                                                      (dir / "in.wav").string() + "\n");
    qeltest::WriteFile(dir / "in.wav", Silence());
    return {"QEL_WINDIR=" + (dir / "win").string(), "QEL_RUNDIR=" + (dir / "run").string(),
            "TMPDIR=" + (dir / "tmp").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
            "XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_CACHE_HOME=" + (dir / "cache").string(),
            "QEL_SERVICE_MANAGER=fake", "QEL_LIBPATH=" + Built("lib/qel"), "QT_QPA_PLATFORM=offscreen"};
  }

  // Runs one row; false when it could not be run at all. Its checks are
  // the test's own.
  bool Ran(const Row& row) {
    if (!fs::exists(Built("bin/" + row.program))) return false;
    const fs::path dir = dir_ / row.name;
    Row run = row;
    for (const std::string& e : MakeFolder(dir)) run.env.push_back(e);
    for (const File& f : row.files) qeltest::WriteFile(dir / f.name, f.bytes);
    for (const Step& s : row.prepare)
      if (qeltest::RunTool(s.program, s.args, dir / s.folder, {.env = run.env}).code != 0) return false;
    const Outcome o = RunLimited(run, dir);
    EXPECT_NE(o.signal, SIGXFSZ) << "killed by the file-size signal\n" << o.output;
    if (!row.savesIn.empty()) {
      EXPECT_TRUE(o.failedSaveRemoved) << "exit " << o.code << ", signal " << o.signal << "\n" << o.output;
    } else {
      EXPECT_TRUE(o.exited && o.code == row.code) << "exit " << o.code << ", signal " << o.signal << "\n" << o.output;
      EXPECT_FALSE(row.says.empty()) << "a row names what the program says";
      for (const std::string& said : row.says) EXPECT_NE(o.output.find(said), std::string::npos) << said << "\n" << o.output;
      if (row.once && !row.says.empty()) {
        EXPECT_EQ(Count(o.output, row.says.front()), 1) << o.output;
      }
      if (!row.leaves.empty()) {
        EXPECT_TRUE(fs::exists(dir / row.folder / row.leaves)) << row.leaves << "\n" << o.output;
      }
    }
    return true;
  }

  fs::path dir_;
};

const std::string kProgram = "dec var x : 10; enddec\nprogram\n  x = \"a text\";\nendprogram\n";
const std::string kFunction = "func add(a, b)\r\n  return (a + b);\r\nendfunc\r\n";
const std::string kTable = "name,C,20\namount , n, 10, 2\nflag,L,1\n";
const std::vector<File> kLibraryList = {{"add.fun", kFunction}, {"l.txt", "add.fun\r\n"}};
// 20,000 log lines, far past 64 KB, then a file that says the task got there.
const std::vector<File> kLoggingProgram = {
    {"app.pym", "[AutoStart]\nKXProgram1=log.kx\n[GUI]\nStopIfNoTasks=1\n"},
    {"log.ks", "dec\n  var i : 6;\nenddec\nprogram\n  for (i = 0; i < 20000; i++)\n"
               "    pymlog(\"line \", i, \" ....................................................\");\n"
               "  endfor\n  fil_close(fil_open(\"ran.txt\", \"wc\"));\nendprogram\n"}};
const std::vector<File> kPromptList = {{"one.vox", std::string(300, '\x11')}, {"p.lst", "one.vox\n"}};

TEST_F(FileSizeLimit, EveryWritingProgramEndsWithItsErrorNotTheSignal) {
  const Row rows[] = {
      {.name = "compiler", .program = "compiler", .args = {"p.ks"}, .files = {{"p.ks", kProgram}}, .limit = 16,
       .code = 1, .says = {"ERROR: KxFile could not write"}},
      {.name = "klbuild", .program = "klbuild", .args = {"l.txt", "lib"}, .files = kLibraryList, .limit = 16, .code = 1,
       .says = {"Write error"}},
      {.name = "kldump", .program = "kldump", .args = {"-x", "../lib.KL"}, .files = kLibraryList,
       .prepare = {{"klbuild", {"l.txt", "lib"}, ""}}, .limit = 16, .folder = "x", .code = 1,
       .says = {"Error: Writing buffer to .FUN file."}},
      {.name = "ipfbuild", .program = "ipfbuild", .args = {"p.lst", "p.ipf"}, .files = kPromptList, .limit = 64,
       .code = 1, .says = {"FATAL ERROR: Failed write to 'p.ipf'"}},
      {.name = "ipfexport", .program = "ipfexport", .args = {"../p.ipf"}, .files = kPromptList,
       .prepare = {{"ipfbuild", {"p.lst", "p.ipf"}, ""}}, .limit = 16, .folder = "out", .code = 1,
       .says = {"Error is : File too large"}},
      {.name = "dbfbuild", .program = "dbfbuild", .args = {"CUST", "cust.def"}, .files = {{"cust.def", kTable}},
       .limit = 16, .code = 1, .says = {"Error - Bad file close CUST.DBF"}},
      {.name = "ntxbuild", .program = "ntxbuild", .args = {"CUST.DBF", "name", "CUST.NTX"},
       .files = {{"cust.def", kTable}}, .prepare = {{"dbfbuild", {"CUST", "cust.def"}, ""}}, .limit = 16, .code = 1,
       .says = {"ERROR: Writing .NTX file header"}},
      {.name = "ntxremove", .program = "ntxremove", .args = {"CUST.DBF", "name"}, .files = {{"cust.def", kTable}},
       .prepare = {{"dbfbuild", {"CUST", "cust.def"}, ""}, {"ntxbuild", {"CUST.DBF", "name", "CUST.NTX"}, ""}},
       .limit = 0, .code = 1, .says = {"Error re-writing .DBF header"}},
      {.name = "textswap", .program = "textswap", .args = {"cat", "dog", "a.txt"},
       .files = {{"a.txt", std::string(64, 'x') + " cat\n"}}, .limit = 16, .code = 1,
       .says = {"Failed to write temporary file"}},
      {.name = "rllgen", .program = "rllgen", .args = {"p.def"}, .files = {{"p.def", "Dial, 2\n"}}, .limit = 16,
       .code = 1, .says = {"Error 27 opening p_.cpp, File too large"}},
      {.name = "regsvr32", .program = "regsvr32", .args = {Built("lib/qel/libwavefileobj.so")}, .limit = 0, .code = 1,
       .says = {"DllRegisterServer failed"}},
      {.name = "wavecheck", .program = "wavecheck", .args = {"-T", "-Lfmt.lst"}, .limit = 512, .code = 1,
       .says = {"fmt.lst: File too large"}},
      {.name = "profcli", .program = "profcli", .args = {"-S"}, .limit = 16, .code = 1,
       .says = {"Error 27 writing to \"profcli.log\""}},
      {.name = "linecfg_template", .program = "linecfg_template", .args = {"new.mdb"}, .limit = 0, .code = 1,
       .says = {"new.mdb: disk I/O error"}},
      {.name = "platform-selfcheck", .program = "platform-selfcheck", .limit = 16, .code = 1,
       .says = {"FAIL INI file round trip"}},

      {.name = "svccfg", .program = "svccfg", .args = {"-install"}, .limit = 0, .code = 1,
       .says = {"Error installing service"}},
      {.name = "icrsvc", .program = "icrsvc", .args = {"-install"}, .limit = 0, .code = 255,
       .says = {"CreateService FAILED."}},
      {.name = "logsvc", .program = "logsvc", .args = {"/r"}, .limit = 0, .code = 1,
       .says = {"logsvc: the server could not be registered: File too large"}},
      // Their standard output is a file under the limit; what they say of
      // it comes on standard error.
      {.name = "engine", .program = "engine", .args = {"none.pym"}, .limit = 0, .stdoutToFile = true, .code = 1,
       .says = {"there is no settings file none.pym"}},
      {.name = "hubserver", .program = "hubserver", .args = {"--port", "0", "--until-eof"}, .limit = 0,
       .stdoutToFile = true, .code = 1, .says = {"hubserver: standard output: File too large"}},
      {.name = "phonesim", .program = "phonesim", .args = {"cpa 3", "quit"}, .limit = 0, .stdoutToFile = true,
       .code = 1, .says = {"phonesim: standard output: File too large"}},
      // The engine's log past the limit: said once, and the task runs on to
      // its end.
      {.name = "engine-log", .program = "engine", .args = {"app.pym"}, .files = kLoggingProgram,
       .prepare = {{"compiler", {"log.ks", "app.pym"}, ""}}, .limit = 64 * 1024, .code = 0,
       .says = {"QEL.log write=", "The file size exceeds the limit allowed"}, .once = true, .leaves = "ran.txt"},
      // Windowed: the file types registered, the settings' working copy. The
      // workbench's first start seeds the user's settings, whose refusal is a
      // box of its own: a start without the limit has done that already.
      {.name = "workbench", .program = "workbench", .args = {"-r"}, .prepare = {{"workbench", {"-r"}, ""}},
       .limit = 0, .savesIn = "data/mime/packages"},
      {.name = "cfgtool", .program = "cfgtool", .args = {"big.pym"},
       .files = {{"big.pym", "[Engine]\n" + std::string(4096, ';') + "\n"}}, .limit = 1024, .savesIn = "tmp"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(Ran(row)) << "not built, or its input could not be made";
  }
}

}  // namespace
