/*
 * Makes the command line for a build step from the project's pages, finds its program and starts
 * it with its output going to the step log. StepCommand comes first, ResolveStepProgram may then
 * replace the program's name with a full path, and StartStepProcess launches the result. No state
 * is kept between the calls.
 */
#include "wbbuild/build_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "wbproject/project_doc.h"
#include "wbproject/step_command.h"

namespace wb {
namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  // Blank text must be caught first, as substr from npos would throw. "  kc -a \n" has its first
  // character at 2 and its last at 6, so 5 characters, "kc -a", are kept.
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// stat follows links, so a link to a program counts. The regular-file test keeps out directories,
// which can pass the X_OK check too.
bool IsProgramFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A descriptor the child inherits through its spawn only.
int OpenFd(const std::string& path, int flags) { return open(path.c_str(), flags | O_CLOEXEC, 0644); }

}  // namespace

// Both pages use the same two fields: strPrecompile holds the command before the main one,
// strCompile the main one. A blank pre-command gives an empty list, which the caller takes as
// nothing to do, while a blank main command falls back to the default. For base "main" the
// arguments are "main" before compiling and "main.kx" before running.
std::vector<std::string> StepCommand(BuildStep step, const CProjectDoc& project, const std::string& base) {
  const CPageCompiler& page =
      step == BuildStep::PreCompile || step == BuildStep::Compile ? project.file().compilerPage : project.file().runtimePage;
  switch (step) {
    case BuildStep::PreCompile:
      return Trimmed(page.strPrecompile).empty() ? std::vector<std::string>{} : StepArgv(Trimmed(page.strPrecompile), {base});
    case BuildStep::PreRun:
      return Trimmed(page.strPrecompile).empty() ? std::vector<std::string>{}
                                                 : StepArgv(Trimmed(page.strPrecompile), {base + ".kx"});
    case BuildStep::Compile: {
      std::string command = Trimmed(page.strCompile);
      return StepArgv(command.empty() ? kDefaultCompiler : command, {project.settingsFilename(), base + ".ks"});
    }
    case BuildStep::Run: {
      std::string command = Trimmed(page.strCompile);
      // The program is not passed: the runtime finds it in the settings file, where Run has
      // written it.
      return StepArgv(command.empty() ? kDefaultRuntime : command, {project.settingsFilename()});
    }
  }
  return {};
}

std::vector<std::string> ResolveStepProgram(std::vector<std::string> argv, const std::string& programDir) {
  // A command with a separator already says where its program is.
  if (argv.empty() || programDir.empty() || argv[0].find_first_of("/\\") != std::string::npos) return argv;
  std::string name = argv[0];
  std::vector<std::string> names{name};
  // "Tool.EXE" is tried as "Tool.EXE", "Tool" and "tool", in that order. If none is there, argv
  // goes back unchanged.
  if (plat::Lower(name).ends_with(".exe")) {
    names.push_back(name.substr(0, name.size() - 4));
    names.push_back(plat::Lower(names.back()));
  }
  for (const std::string& candidate : names) {
    std::string path = plat::JoinPath(programDir, candidate);
    if (IsProgramFile(path)) {
      argv[0] = path;
      break;
    }
  }
  return argv;
}

// Gives the process handle, which the caller has to close, or null with 'error' filled in. The log
// is emptied even if the process then fails to start.
HANDLE StartStepProcess(const std::vector<std::string>& argv, const std::string& dir, const std::string& log,
                        std::string& error) {
  int out = OpenFd(log, O_RDWR | O_CREAT | O_TRUNC);
  if (out < 0) {
    error = plat::WinErrorText(plat::SetLastErrorFromErrno());
    return nullptr;
  }
  // A command that reads its input gets end of file at once instead of waiting.
  int in = OpenFd("/dev/null", O_RDONLY);
  plat::SpawnOptions options;
  options.workingDir = dir;
  options.stdinFd = in;
  options.stdoutFd = out;
  // One descriptor for both streams means one file position, so neither overwrites the other's
  // text.
  options.stderrFd = out;
  HANDLE process = plat::Spawn(argv, options);
  // Read before the close calls, which could change the last error.
  if (!process) error = plat::WinErrorText(GetLastError());
  close(out);
  if (in >= 0) close(in);
  return process;
}

}  // namespace wb
