// The configurator's switches: "-x" or "/x", only the letter after the
// first character counts, in either case.
#pragma once
#include <string>

struct ProfcliOptions {
  bool deleteProfile = false;
  bool scan = false;
  bool list = false;
  bool include = false;
  bool symbolic = true;
  std::string parseFile;  // -F
  std::string mergeFile;  // -C
  bool parse = false;
  bool merge = false;
};

enum class CommandLine { Run, Help, Error };

// Prints the error line and the usage itself.
CommandLine ReadCommandLine(int argc, char** argv, ProfcliOptions* options);
void PrintUsage();
