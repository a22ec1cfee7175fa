// The compiler program: command line, settings, banner, compilation and the
// program file, ending in the exit code.
#pragma once
#include <string>
#include <vector>

namespace qelc {

// Runs the compiler with the arguments after the program name.
int runCompiler(const std::vector<std::string>& args);

struct CommandLine {
  bool valid = false;
  std::string source;
  std::string settings;  // empty without a settings file
  bool checkName = false;  // two-argument forms check wildcards and length
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

// The usage text, a line each: printed when the command line is not valid.
const std::vector<const char*>& usageLines();

// "prog.ks" gives "prog.kx": the last character becomes 'x'.
std::string outputNameFor(const std::string& source);

}  // namespace qelc
