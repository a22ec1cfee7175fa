// The argument vectors of the build steps a project stores as command
// lines. They are started argv-style, never through a shell: the configured
// command is split like a Windows command line, and the names added to it
// stay one argument each, blanks and all.
#pragma once
#include <string>
#include <vector>

namespace wb {

// The configured command's words, then each extra argument as it is.
std::vector<std::string> StepArgv(const std::string& command, const std::vector<std::string>& extra);

}  // namespace wb
