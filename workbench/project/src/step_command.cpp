/*
 * Splits a command line into words, then appends further arguments whole, so spaces inside them
 * never split them.
 */
#include "wbproject/step_command.h"

#include "platform/process.h"

namespace wb {

std::vector<std::string> StepArgv(const std::string& command, const std::vector<std::string>& extra) {
  std::vector<std::string> argv = plat::SplitCommandLine(command);
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

}  // namespace wb
