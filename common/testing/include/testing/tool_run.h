// Runs a built command-line program of this tree in a folder, as a user
// would, and captures its exit code and what it writes: for tests of the
// console tools.
//
//   ToolRun r = RunTool("ipfdump", {"a.ipf"}, dir);
//   EXPECT_EQ(r.code, 0); EXPECT_EQ(r.out, ...); r.err ...
//   RunTool("profcli", {"-l"}, dir, {.env = {"QEL_WINDIR=..."}, .input = dir / "keys"});
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sync.h"

namespace qeltest {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::string> env{};  // "NAME=value" added to the program's environment
  DWORD timeoutMs = 600000;        // a longer run is ended and reported with code -1
  std::filesystem::path input{};   // standard input; none: an empty one
};

// Sanitizer findings in the program end it with this code.
inline constexpr int kSanitizerExitCode = 99;

inline std::string BuiltProgram(const std::string& name) {
  const char* dir = std::getenv("QEL_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/bin/" + name;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs the program at path in dir; its output streams go to files there,
// removed once read.
inline ToolRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                          const std::filesystem::path& dir, const RunOptions& options = {}) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string program = std::filesystem::path(path).filename().string();
  const auto outPath = dir / ("." + program + ".out");
  const auto errPath = dir / ("." + program + ".err");
  const std::string inPath = options.input.empty() ? std::string("/dev/null") : options.input.string();
  int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  plat::SpawnOptions opt;
  opt.workingDir = dir.string();
  opt.stdinFd = in;
  opt.stdoutFd = out;
  opt.stderrFd = err;
  const std::string code = std::to_string(kSanitizerExitCode);
  opt.extraEnv = options.env;
  opt.extraEnv.push_back("ASAN_OPTIONS=exitcode=" + code + ":detect_leaks=1");
  opt.extraEnv.push_back("UBSAN_OPTIONS=exitcode=" + code + ":halt_on_error=1:print_stacktrace=1");
  ToolRun r;
  HANDLE h = plat::Spawn(argv, opt);
  const bool started = h != nullptr;
  if (in >= 0) ::close(in);
  ::close(out);
  ::close(err);
  if (started) {
    DWORD exit = 0;
    if (WaitForSingleObject(h, options.timeoutMs) == WAIT_OBJECT_0 && plat::GetExitCode(h, &exit))
      r.code = static_cast<int>(exit);
    else
      plat::TerminateProcessHandle(h, 1);
    CloseHandle(h);
  }
  r.out = ReadFile(outPath);
  r.err = started ? ReadFile(errPath) : std::string("<spawn failed>");
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return r;
}

// A program built in this tree.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const RunOptions& options = {}) {
  return RunProgram(BuiltProgram(program), args, dir, options);
}

// Whether the run ended under a sanitizer's report or a signal rather than
// through the program's own exit.
inline bool Crashed(const ToolRun& r) {
  return r.code < 0 || r.code >= 128 || r.err.find("Sanitizer") != std::string::npos ||
         r.err.find("runtime error:") != std::string::npos;
}

// Seeded damage to a file image: cuts, flipped bytes and overwritten words.
inline std::string Damage(std::string bytes, std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const int steps = 1 + static_cast<int>(pick(4));
  for (int k = 0; k < steps && !bytes.empty(); ++k) {
    switch (pick(4)) {
      case 0: bytes.resize(pick(bytes.size())); break;
      case 1: bytes[pick(bytes.size())] = static_cast<char>(pick(256)); break;
      case 2: {
        static const unsigned char kWords[][4] = {
            {0xFF, 0xFF, 0xFF, 0x7F}, {0, 0, 0, 0x80}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}, {0xFF, 0x7F, 0, 0}};
        const unsigned char* w = kWords[pick(5)];
        std::size_t at = pick(bytes.size());
        for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(w[i]);
        break;
      }
      default: bytes.erase(pick(bytes.size()), 1 + pick(16)); break;
    }
  }
  return bytes;
}

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path FreshDir(std::string tag) {
  for (char& c : tag)
    if (c == '/') c = '_';
  std::string templ = (std::filesystem::temp_directory_path() / ("qel-" + tag + "-XXXXXX")).string();
  char* made = ::mkdtemp(templ.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

}  // namespace qeltest
