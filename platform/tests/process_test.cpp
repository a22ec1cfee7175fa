// Command-line splitting and joining, spawning with redirection, exit codes.
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Args argv;
};

TEST(CommandLine, SplitsByWindowsRules) {
  // Backslashes count only before a quote: each pair gives one, and an odd one left over makes the
  // quote literal. So a\\"b c" becomes a\b c, with the quote opening a quoted part, while a\"b
  // keeps its quote. A doubled quote inside quotes gives one quote and ends the quoting, which is
  // why """a b""" splits at its space into "a and b".
  const SplitCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"  prog  a   b  ", {"prog", "a", "b"}},
      {"prog\ta\tb", {"prog", "a", "b"}},
      {R"("C:\Program Files\x.exe" arg)", {R"(C:\Program Files\x.exe)", "arg"}},
      {R"(C:\dir\prog.exe a\b)", {R"(C:\dir\prog.exe)", R"(a\b)"}},
      {R"("a\"b" c)", {R"(a\)", "b c"}},   // program name: raw up to the next quote
      {R"(p "a b" c)", {"p", "a b", "c"}},
      {R"(p a"b c"d)", {"p", "ab cd"}},
      {R"(p "")", {"p", ""}},
      {R"(p "" "")", {"p", "", ""}},
      {R"(p a\\b)", {"p", R"(a\\b)"}},
      {R"(p a\"b)", {"p", R"(a"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
      {R"(p "a\\" b)", {"p", R"(a\)", "b"}},
      {R"(p "a""b")", {"p", R"(a"b)"}},
      {R"(p """a b""")", {"p", R"("a)", R"(b")"}},
      {R"(p """")", {"p", R"(")"}},
      {R"(p a"b"" c d)", {"p", R"(ab")", "c", "d"}},   // the third quote of a run is literal
      {R"(p "unterminated arg)", {"p", "unterminated arg"}},
      {R"("unterminated program)", {"unterminated program"}},
      {R"(p trailing\)", {"p", R"(trailing\)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::SplitCommandLine(c.line), c.argv) << "line: " << c.line;
}

TEST(CommandLine, JoinQuotesOnlyWhatNeedsIt) {
  const std::pair<Args, const char*> cases[] = {
      {{"prog", "a", "b"}, "prog a b"},
      {{"my prog", "a b"}, R"("my prog" "a b")"},
      {{"p", ""}, R"(p "")"},
      {{"p", R"(a"b)"}, R"(p "a\"b")"},
      {{"p", R"(a\b)"}, R"(p a\b)"},
      {{"p", R"(dir\ x\)"}, R"(p "dir\ x\\")"},
      {{"p", R"(a\"b)"}, R"(p "a\\\"b")"},
  };
  for (const auto& [argv, line] : cases) EXPECT_EQ(plat::JoinCommandLine(argv), line);
}

TEST(CommandLine, JoinThenSplitGivesTheArgumentsBack) {
  const Args tricky[] = {
      {"prog", "plain", "with space", "", R"(quote"inside)", R"(\\server\share\)",
       R"(ends with backslash\)", R"(\"already escaped\")", "tab\there", R"("")", R"(a\\\\"b)"},
      {R"(C:\Program Files\tool.exe)", R"(x\)"},
  };
  // Splitting undoes joining, also for a program name with spaces, which is split by the simpler
  // rule of reading up to the next quote.
  for (const auto& argv : tricky) EXPECT_EQ(plat::SplitCommandLine(plat::JoinCommandLine(argv)), argv);
}

class Spawning : public ::testing::Test {
 protected:
  // QEL_TEST_HELPERS must be set: a std::string cannot be made from the null that getenv returns
  // otherwise.
  static std::string Helper() { return std::string(getenv("QEL_TEST_HELPERS")) + "/plat_helper_echoargs"; }

  // Runs argv with stdout into a pipe; returns the output and sets the exit code.
  static std::string Run(const Args& argv, DWORD* code, plat::SpawnOptions opt = {}) {
    int p[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the child, which needs only the copy that
    // becomes its stdout.
    EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
    opt.stdoutFd = p[1];
    HANDLE h = plat::Spawn(argv, opt);
    // Without this the loop below would never see end of file, because this process would still
    // hold a write end.
    close(p[1]);
    std::string out;
    char buf[256];
    // The output is drained before the wait. A child that fills the pipe cannot exit until someone
    // reads, so waiting first could hang. h is tested first so that a failed spawn reads nothing.
    for (ssize_t n; h && (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(p[0]);
    if (!h) return "<spawn failed " + std::to_string(GetLastError()) + ">";
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(plat::GetExitCode(h, code));
    CloseHandle(h);
    return out;
  }
};

TEST_F(Spawning, ArgumentsPassVerbatimAndExitCodeReturns) {
  DWORD code = 0;
  // A shell would expand $HOME and *, and strip the quotes from 'q'; here each one reaches the
  // helper as written.
  std::string out = Run({Helper(), "a b", "$HOME", "*", "'q'", "--exit=7"}, &code);
  EXPECT_EQ(out, "a b\n$HOME\n*\n'q'\n");
  EXPECT_EQ(code, 7u);
}

TEST_F(Spawning, CommandLineIsSplitNotShelled) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  plat::SpawnOptions opt;
  opt.stdoutFd = p[1];
  // The line holds ;echo and a\"b, which arrive as the plain arguments ;echo and a"b. No second
  // command is run.
  HANDLE h = plat::SpawnCommandLine("\"" + Helper() + "\" \"x y\" ;echo a\\\"b --exit=3", opt);
  close(p[1]);
  ASSERT_TRUE(h);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  close(p[0]);
  WaitForSingleObject(h, 30000);
  DWORD code = 0;
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  EXPECT_EQ(out, "x y\n;echo\na\"b\n");
  EXPECT_EQ(code, 3u);
}

TEST_F(Spawning, StdinStderrWorkingDirAndEnvironment) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/qel-spawn-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string in = std::string(dir) + "/in.txt", err = std::string(dir) + "/err.txt";
  int fd = open(in.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_EQ(write(fd, "from stdin\n", 11), 11);
  close(fd);
  plat::SpawnOptions opt;
  opt.stdinFd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
  opt.stderrFd = open(err.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  opt.workingDir = dir;
  // The first value contains equals signs, so only the first one may separate name from value. The
  // changed PATH does not get in the way of finding the helper, whose name has a slash.
  opt.extraEnv = {"QEL_SPAWN_TEST=value=with=equals", "PATH=/nowhere"};
  // Starts at 99 so that the 0 expected below must have been stored by the call.
  DWORD code = 99;
  std::string out = Run({Helper(), "--stdin", "--cwd", "--env=QEL_SPAWN_TEST", "--env=PATH", "--stderr=oops"}, &code, opt);
  // The descriptors stay the caller's: spawning does not close them.
  close(opt.stdinFd);
  close(opt.stderrFd);
  EXPECT_EQ(out, "from stdin\n" + std::string(dir) + "\nvalue=with=equals\n/nowhere\n");
  EXPECT_EQ(code, 0u);
  // Zeroed, so the 5 bytes read end in a terminator for the string comparison.
  char buf[64] = {};
  fd = open(err.c_str(), O_RDONLY);
  EXPECT_EQ(read(fd, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "oops\n");
  close(fd);
  // Both files go first, since rmdir removes only an empty directory.
  unlink(in.c_str());
  unlink(err.c_str());
  rmdir(dir);
}

TEST_F(Spawning, ExeSuffixAndPathLookup) {
  DWORD code = 1;
  // The suffix is dropped in either case when no such file exists, and a name without a slash, as
  // in the next calls, is looked up in PATH.
  EXPECT_EQ(Run({Helper() + ".EXE", "x"}, &code), "x\n");
  EXPECT_EQ(Run({"true.exe"}, &code), "");
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Run({"false"}, &code), "");
  EXPECT_EQ(code, 1u);
}

TEST_F(Spawning, MissingProgramIsFileNotFound) {
  const Args missing[] = {{"/nonexistent/prog"}, {"qel-no-such-program-here"}, {"no-such.exe", "a"}};
  for (const auto& argv : missing) {
    // Cleared so that an error left by the previous case cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(plat::Spawn(argv), nullptr) << argv[0];
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << argv[0];
  }
  EXPECT_EQ(plat::Spawn({}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Spawning, RunningProcessIsStillActiveUntilTerminated) {
  HANDLE h = plat::Spawn({"sleep", "30"});
  ASSERT_TRUE(h);
  EXPECT_GT(plat::ProcessId(h), 0);
  DWORD code = 0;
  // Asking about a running process succeeds; STILL_ACTIVE in code is the sign that it has not
  // ended.
  ASSERT_TRUE(plat::GetExitCode(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(h, 20), WAIT_TIMEOUT);
  ASSERT_TRUE(plat::TerminateProcessHandle(h, 5));
  EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
  ASSERT_TRUE(plat::GetExitCode(h, &code));
  EXPECT_EQ(code, 5u);
  // A process that has ended cannot be terminated again.
  EXPECT_FALSE(plat::TerminateProcessHandle(h, 6));
  CloseHandle(h);
  EXPECT_FALSE(plat::GetExitCode(h, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// 'Z' for a zombie, 0 once the process is gone.
char ProcessState(int pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  // Stays '?' if the line cannot be parsed, which the caller takes for a process still running.
  char state = '?';
  // Skips the pid and the name in brackets to reach the state letter. The name is read as one
  // word, so this suits programs without spaces in their names, such as sleep.
  std::fscanf(f, "%*d %*s %c", &state);
  std::fclose(f);
  return state;
}

TEST_F(Spawning, ClosedUnwaitedChildrenAreReaped) {
  HANDLE h = plat::Spawn({"sleep", "0.2"});
  ASSERT_TRUE(h);
  int pid = plat::ProcessId(h);
  CloseHandle(h);
  // Waits up to 3000 times 10 ms for the child to end, whether it is still a zombie or already
  // reaped.
  for (int i = 0; i < 3000 && ProcessState(pid) != 'Z' && ProcessState(pid) != 0; ++i) Sleep(10);
  DWORD code;
  // Spawning again gives the process layer an occasion to collect the closed child; by the time
  // this returns, no zombie may remain.
  EXPECT_EQ(Run({"true"}, &code), "");
  EXPECT_EQ(ProcessState(pid), 0) << "no zombie left behind";
}

TEST(Time, TickCountIsMonotonicMilliseconds) {
  ULONGLONG t0 = GetTickCount64();
  Sleep(30);
  ULONGLONG t1 = GetTickCount64();
  EXPECT_GE(t1 - t0, 30u);
  // The upper limit is loose because a busy machine can stretch the sleep.
  EXPECT_LT(t1 - t0, 30000u);
  DWORD low = GetTickCount();
  // low is taken first and the subtraction is unsigned, so it holds across the 32-bit wrap: from
  // 0xFFFFFFFF to 0 the difference is 1.
  EXPECT_LE(DWORD(GetTickCount64()) - low, 1u) << "the same clock, cut to 32 bits";
}

TEST(Ids, ProcessThreadAndExecutable) {
  EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
  DWORD other = 0;
  // The temporary thread is joined at once, so other is written before it is compared.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_EQ(plat::ExecutableBaseName(), "platform_tests");
  EXPECT_EQ(plat::ExecutablePath().front(), '/');
}

TEST(Ids, ThreadIdIsTheChildsOwnAfterFork) {
  // This call makes the parent's id the remembered one. The child inherits that memory with fork
  // but has a new thread id, so a value not refreshed would differ from gettid and make it exit
  // with 1.
  ASSERT_EQ(GetCurrentThreadId(), DWORD(gettid())) << "the id is remembered from here on";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(GetCurrentThreadId() == DWORD(gettid()) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
