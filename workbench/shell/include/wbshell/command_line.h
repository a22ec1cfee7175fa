// The workbench's command line: a switch beginning with "r" only registers
// the file types; a file argument opens that file and skips the welcome
// dialog when it names one of the workbench's files.
#pragma once
#include <string>
#include <vector>

namespace wb {

struct CommandLine {
  bool registerOnly = false;
  bool fileGiven = false;
  std::vector<std::string> files;
};

// 'args' without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace wb
