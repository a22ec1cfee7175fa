// The child programs of a build: each step's argument vector from the
// project's option pages, the installation's programs for bare names, and
// the start of a step with its output in the log.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace wb {

class CProjectDoc;

enum class BuildStep { PreCompile, Compile, PreRun, Run };

constexpr const char kDefaultCompiler[] = "compiler.EXE";
constexpr const char kDefaultRuntime[] = "engine.EXE";
constexpr const char kStepLogName[] = "workbench.Log";
// The runtime's own log in the project's folder.
constexpr const char kRuntimeLogName[] = "QEL.log";

// The step's words; empty for a pre-step that is not configured. 'base' is
// the program's base name for a compile, its name up to the first "." for
// a run.
std::vector<std::string> StepCommand(BuildStep step, const CProjectDoc& project, const std::string& base);

// A bare program name that names a program in 'programDir' (as given, or
// without ".exe", also in lower case) becomes that file's path.
std::vector<std::string> ResolveStepProgram(std::vector<std::string> argv, const std::string& programDir);

// Starts a step in 'dir' with no input and its output and errors in 'log',
// made anew. Null with 'error' set to the system's text on failure.
HANDLE StartStepProcess(const std::vector<std::string>& argv, const std::string& dir, const std::string& log,
                        std::string& error);

}  // namespace wb
