/*
 * Runs a built tool as a child process with its standard streams held in files. A run writes the
 * input file, starts the child in the given folder, waits, and then reads back the captured output
 * and exit code. Since the captures are files and not pipes, a tool that prints much cannot block
 * on a slow reader.
 */
#include "tool_runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/sync.h"

namespace tooltest {

namespace fs = std::filesystem;

std::string tool_path(const std::string& name) {
  const char* build = std::getenv("QEL_BUILD_DIR");
  return std::string(build ? build : ".") + "/bin/" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string fresh_dir(const std::string& name) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  fs::path p = fs::temp_directory_path() / ("qel-tools-" + std::to_string(GetCurrentProcessId())) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

ToolRun run_tool(const std::string& name, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& input) {
  // Named after the tool, so a second run of it in the same folder overwrites the first run's
  // captures.
  std::string base = dir + "/.run-" + name;
  write_file(base + ".in", input);
  std::FILE* in = std::fopen((base + ".in").c_str(), "rb");
  std::FILE* out = std::fopen((base + ".out").c_str(), "wb");
  std::FILE* err = std::fopen((base + ".err").c_str(), "wb");
  ToolRun r;
  std::vector<std::string> argv{tool_path(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::SpawnOptions opt;
  opt.workingDir = dir;
  opt.stdinFd = fileno(in);
  opt.stdoutFd = fileno(out);
  opt.stderrFd = fileno(err);
  HANDLE h = plat::Spawn(argv, opt);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  if (!h) {
    // The code keeps its initial -1 here.
    r.err = "<spawn failed>";
    return r;
  }
  WaitForSingleObject(h, 600000);
  DWORD code = 0;
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  r.code = static_cast<int>(code);
  r.out = read_file(base + ".out");
  r.err = read_file(base + ".err");
  return r;
}

}  // namespace tooltest
