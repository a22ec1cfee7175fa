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

// Runs the program at path in dir; its output streams go to files there.
inline ToolRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                          const std::filesystem::path& dir) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string program = std::filesystem::path(path).filename().string();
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

// A program built in this tree.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir) {
  return RunProgram(BuiltProgram(program), args, dir);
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
inline std::filesystem::path FreshDir(const std::string& tag) {
  std::string templ = (std::filesystem::temp_directory_path() / ("qel-" + tag + "-XXXXXX")).string();
  char* made = ::mkdtemp(templ.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

}  // namespace qeltest
