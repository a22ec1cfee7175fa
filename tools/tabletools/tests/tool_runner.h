// Runs a built tool as a user would: argv, a working folder, optional input
// on stdin; gives back its standard output, standard error and exit code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
  std::string out, err;
  int code = -1;
};

// The tool's path in the build tree (bin/<name>).
std::string tool_path(const std::string& name);
ToolRun run_tool(const std::string& name, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& input = "");

// A fresh empty folder under the test's temporary area.
std::string fresh_dir(const std::string& name);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace tooltest
