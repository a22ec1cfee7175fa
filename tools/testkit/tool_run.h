// Runs a built tool as the user would, in a folder of its own, and keeps
// what it printed. The tools' tests share it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sync.h"

namespace tooltest {

struct ToolResult {
  int code = -1;
  std::string out, err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder under the test's temporary directory.
inline std::filesystem::path MakeDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                              ("qeltool-" + name + "-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string ToolPath(const std::string& tool) {
  const char* dir = std::getenv("QEL_TOOL_DIR");
  return std::string(dir ? dir : ".") + "/" + tool;
}

// The tool in 'dir' with the extra environment and standard input from
// 'input' when given; a run longer than timeoutMs
// is ended and reported with code -1. Sanitizer findings give exit code 99.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                          const std::filesystem::path& dir, std::vector<std::string> env = {},
                          DWORD timeoutMs = 60000, const std::filesystem::path& input = {}) {
  std::vector<std::string> argv{ToolPath(tool)};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto outPath = dir / ".stdout", errPath = dir / ".stderr";
  FILE* out = std::fopen(outPath.c_str(), "w");
  FILE* err = std::fopen(errPath.c_str(), "w");
  FILE* in = input.empty() ? nullptr : std::fopen(input.c_str(), "r");
  plat::SpawnOptions opt;
  opt.workingDir = dir.string();
  opt.stdoutFd = fileno(out);
  opt.stderrFd = fileno(err);
  if (in) opt.stdinFd = fileno(in);
  env.push_back("ASAN_OPTIONS=exitcode=99:detect_leaks=1");
  env.push_back("UBSAN_OPTIONS=exitcode=99:halt_on_error=1:print_stacktrace=1");
  opt.extraEnv = env;
  ToolResult r;
  HANDLE child = plat::Spawn(argv, opt);
  std::fclose(out);
  std::fclose(err);
  if (in) std::fclose(in);
  if (child) {
    DWORD code = 0;
    if (WaitForSingleObject(child, timeoutMs) == WAIT_OBJECT_0 && plat::GetExitCode(child, &code))
      r.code = static_cast<int>(code);
    else
      plat::TerminateProcessHandle(child, 1);
    CloseHandle(child);
  }
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

}  // namespace tooltest
