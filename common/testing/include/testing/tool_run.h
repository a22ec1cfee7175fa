// Runs a built command-line program of this tree in a folder and captures
// what it writes: for tests of the console tools.
//
//   ToolRun r = RunTool("ipfdump", {"a.ipf"}, dir);
//   EXPECT_EQ(r.code, 0); EXPECT_EQ(r.out, ...); r.err ...
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

inline std::string BuiltProgram(const std::string& name) {
  const char* dir = std::getenv("QEL_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/bin/" + name;
}

inline std::string SlurpFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The program's output streams go to files in dir, named after the program.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir) {
  std::vector<std::string> argv{BuiltProgram(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto outPath = dir / ("." + program + ".out");
  const auto errPath = dir / ("." + program + ".err");
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  plat::SpawnOptions opt;
  opt.workingDir = dir.string();
  opt.stdoutFd = out;
  opt.stderrFd = err;
  ToolRun r;
  HANDLE h = plat::Spawn(argv, opt);
  ::close(out);
  ::close(err);
  if (h) {
    WaitForSingleObject(h, 120000);
    DWORD code = 0;
    plat::GetExitCode(h, &code);
    r.code = static_cast<int>(code);
    CloseHandle(h);
  }
  r.out = SlurpFile(outPath);
  r.err = SlurpFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return r;
}

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path FreshDir(const std::string& tag) {
  std::string templ = (std::filesystem::temp_directory_path() / ("qel-" + tag + "-XXXXXX")).string();
  char* made = ::mkdtemp(templ.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

}  // namespace qeltest
