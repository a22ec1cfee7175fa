/*
 * Builds and runs one program of a project as a chain of child processes, one at a time. A compile
 * goes through PreCompile and Compile, a run through PreRun and Run: StartStep launches a step,
 * the host reports its end, and StepEnded picks what follows. Nothing here waits, so a true result
 * means that the chain has begun; output lines and failures reach the host later. The program, its
 * base name and the wishes for afterwards are kept in members between the steps, which is why a
 * new chain is refused while another is going.
 */
#include "wbbuild/build_manager.h"

#include <cerrno>
#include <filesystem>

#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"
#include "wbbuild/compile_log.h"
#include "wbhelpers/archive.h"
#include "wbproject/project_doc.h"
#include "wbshell/installation.h"
#include "wbshell/workbench_message.h"

namespace wb {
namespace {

constexpr const char kMonitorClass[] = "PYMMONITOR";
constexpr UINT kMonitorStop = 2026;
constexpr const char kAutoStart[] = "AutoStart";
constexpr const char kFirstProgram[] = "KXProgram1";

// The file name after the last separator, up to its first ".".
std::string CompileBaseName(const std::string& program) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // kept. "/p/my.main.ks" becomes "my.main.ks" here and "my" below; ".ks" ends up empty, which
  // Compile refuses.
  std::string name = program.substr(program.find_last_of("/\\") + 1);
  return name.substr(0, name.find('.'));
}

// Gives the bytes undecoded, since the scanners in compile_log work out the encoding themselves.
std::string ReadLog(const std::string& path) {
  std::string bytes;
  plat::ReadWholeFile(path, bytes);
  return bytes;
}

// Which file names the plug-in: the project's settings, else the program.
void ReportPluginFailure(const PluginLoadFailure& failure, const std::string& settingsPath,
                         const std::string& program) {
  bool inSettings = false;
  for (const auto& [key, value] : plat::IniSection(settingsPath, "RLLs"))
    inSettings |= plat::IEquals(value, failure.plugin);
  // Both pointers borrow from 'failure', which outlives the formatting below.
  const char* plugin = failure.plugin.c_str();
  const char* reason = failure.reason.c_str();
  std::string text =
      inSettings
          ? plat::Format("The compiler could not load the plug-in %s (%s). It is named in the [RLLs] section of %s.",
                         plugin, reason, settingsPath.c_str())
          : plat::Format("The compiler could not load the plug-in %s (%s), which %s declares.", plugin, reason,
                         program.c_str());
  ShowWorkbenchMessage(text, MB_ICONERROR, kHelpBuildErrors);
}

// The error_code form does not throw, and a file that is already gone counts as no error. Other
// failures are ignored too.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

CBuildManager::CBuildManager(BuildHost& host, std::string programDir)
    : host_(host), programDir_(std::move(programDir)) {}

CBuildManager::~CBuildManager() {
  // The question comes only while a run is going; any answer but Yes leaves the runtime alone.
  if (running_ && MessageBox(0, "Would you like to terminate the QEL Runtime?", "workbench",
                             MB_YESNO | MB_ICONQUESTION) == IDYES)
    StopRuntime();
  if (step_) CloseHandle(step_);
}

// True means that the message was posted to the monitor window, not that the runtime has ended.
// running_ stays set until the end of the Run step arrives in OnRunDone.
bool CBuildManager::StopRuntime() {
  HWND monitor = FindWindow(kMonitorClass, nullptr);
  return monitor && PostMessage(monitor, kMonitorStop, 0, 0);
}

// Needs an open project. All steps share this one file and each started process empties it first,
// so what a pre-compile command printed is gone once the compiler starts.
std::string CBuildManager::LogPath() const { return plat::JoinPath(project_->projectDir(), kStepLogName); }

void CBuildManager::SetRunning(bool running) {
  // The host hears of changes only, so a failed compile step may set false again without a notice.
  if (running_ == running) return;
  running_ = running;
  host_.RunningChanged(running);
}

// False means that nothing was started and no CompilationComplete will follow. 'header' is for the
// first program of a build: it saves the documents and writes the heading, which the later
// programs of the same build must not repeat.
bool CBuildManager::Compile(const std::string& program, bool runAfter, bool debugAfter, bool header) {
  if (!project_ || busy() || running_) return false;
  program_ = program;
  runAfter_ = runAfter;
  debugAfter_ = debugAfter;
  if (header) {
    if (!host_.SaveDocuments()) return false;
    host_.AddOutputLine("Compiling...");
    host_.AddOutputLine(" ");
  }
  base_ = CompileBaseName(program);
  host_.ClearErrorMarks(base_ + ".ks");
  // Checked before the paths are made: an empty base would name files that are just ".err" and
  // ".kx".
  if (base_.empty()) {
    ShowWorkbenchMessage("A filename error was detected while starting the QEL compiler.", MB_ICONERROR,
                         kHelpBuildErrors);
    return false;
  }
  const std::string& dir = project_->projectDir();
  errorFile_ = plat::JoinPath(dir, base_ + ".err");
  // OnCompileDone does not overwrite an existing error file, so one left from the last build would
  // be shown as this build's. The old .kx goes as well, so that a failed compile leaves no earlier
  // result to be taken for the new one.
  RemoveFile(errorFile_);
  RemoveFile(plat::JoinPath(dir, base_ + ".kx"));
  // The compiler loads the plug-ins the settings file names: a file that
  // cannot be made to name the project's would build something else.
  if (!project_->WritePluginSettings()) return false;
  StartStep(BuildStep::PreCompile);
  return true;
}

bool CBuildManager::Run(const std::string& program) {
  if (!project_ || busy() || running_) return false;
  // OnCompileDone passes program_ itself; assigning a string to itself leaves it unchanged.
  program_ = program;
  base_ = program.substr(0, program.find('.'));
  // The runtime starts what the settings file names: without the program
  // there, the run would start another one or none.
  const std::string& settings = project_->settingsPath();
  if (!WritePrivateProfileString(kAutoStart, kFirstProgram, (base_ + ".kx").c_str(), settings.c_str())) {
    ShowWorkbenchMessage(SettingsWriteErrorText(errno, kAutoStart, kFirstProgram, settings), MB_ICONERROR,
                         kHelpBuildErrors);
    return false;
  }
  // Set before PreRun, so that a compile or a second run is refused while the pre-run command
  // works. Each way out of the chain has to clear it again: OnRunDone, OnRuntimeFailed or a closed
  // project in StepEnded.
  SetRunning(true);
  StartStep(BuildStep::PreRun);
  return true;
}

// pending_ counts the calls posted but not yet begun. It goes down before the call runs, so a call
// that starts more work does not find itself in the count.
void CBuildManager::PostToSelf(std::function<void()> call) {
  ++pending_;
  host_.Post([this, call = std::move(call)] {
    --pending_;
    call();
  });
}

// Needs an open project and base_ set. A step without a command counts as ended with code 0, and a
// process that does not start goes to OnRuntimeFailed. Both are posted, so Compile or Run has
// returned before the host hears of the outcome.
void CBuildManager::StartStep(BuildStep step) {
  std::vector<std::string> argv = StepCommand(step, *project_, base_);
  if (argv.empty()) {
    PostToSelf([this, step] { StepEnded(step, 0); });
    return;
  }
  std::string error;
  step_ = StartStepProcess(ResolveStepProgram(argv, programDir_), project_->projectDir(), LogPath(), error);
  if (!step_) {
    lastError_ = plat::Format("The command '%s' did not start. The following error was encountered '%s'",
                              plat::JoinCommandLine(argv).c_str(), error.c_str());
    PostToSelf([this] { OnRuntimeFailed(MB_ICONERROR, kHelpBuildErrors); });
    return;
  }
  // The exit code has to be read before the handle is closed, and step_ cleared before StepEnded,
  // which may start the next step and store its handle there. A code that cannot be read counts as
  // 0.
  host_.WhenEnded(step_, [this, step] {
    DWORD code = 0;
    if (!plat::GetExitCode(step_, &code)) code = 0;
    CloseHandle(step_);
    step_ = nullptr;
    StepEnded(step, code);
  });
}

void CBuildManager::StepEnded(BuildStep step, DWORD exitCode) {
  // The project closed meanwhile: nothing is left to evaluate.
  if (!project_) {
    SetRunning(false);
    return;
  }
  // The exit code of a pre-step is not looked at: a pre-compile command that returns 1 is still
  // followed by the compiler.
  switch (step) {
    case BuildStep::PreCompile: StartStep(BuildStep::Compile); break;
    case BuildStep::Compile: OnCompileDone(exitCode); break;
    case BuildStep::PreRun: StartStep(BuildStep::Run); break;
    case BuildStep::Run: OnRunDone(exitCode); break;
  }
}

void CBuildManager::OnCompileDone(DWORD exitCode) {
  std::string log = LogPath();
  LogLines scan = ScanCompileLog(ReadLog(log));
  for (const std::string& line : scan.lines) host_.AddOutputLine(line);
  // A compiler that failed without saying so in an "Error:" line has still failed.
  if (exitCode != 0 && scan.errors == 0) {
    host_.AddOutputLine(plat::Format("Error: The compile command returned %u.", static_cast<unsigned>(exitCode)));
    ++scan.errors;
  }
  // Either sign is enough: an "Error:" line with exit code 0, or exit code 2 without such a line,
  // which the step above turned into one error.
  bool failed = scan.errors > 0;
  PluginLoadFailure plugin = FindPluginLoadFailure(scan.lines);
  if (!plugin.plugin.empty()) ReportPluginFailure(plugin, project_->settingsPath(), base_ + ".ks");
  if (failed) {
    std::error_code ec;
    // Compile removed the old error file, so one that exists now appeared during this build and is
    // kept; otherwise the log's text takes its place. This must come before the host reads the
    // file.
    std::filesystem::copy_file(log, errorFile_, std::filesystem::copy_options::skip_existing, ec);
    host_.ReadErrorFile(base_ + ".ks");
  } else {
    // Removed before Run, whose steps write to the same path; afterwards this could take away the
    // new run's log.
    RemoveFile(log);
    if (runAfter_) Run(program_);
    if (debugAfter_) host_.StartDebugging(program_);
  }
  // The build is not over before the sequence has heard of it.
  PostToSelf([this] { host_.CompilationComplete(); });
}

void CBuildManager::OnRunDone(DWORD exitCode) {
  SetRunning(false);
  std::string log = LogPath();
  LogLines lines = ScanRunLog(ReadLog(log));
  for (const std::string& line : lines.lines) host_.AddOutputLine(line);
  // A log with lines stays on disk; one that holds nothing to show is removed.
  if (lines.lines.empty()) RemoveFile(log);
  // What went wrong on the line is in the runtime's own log only.
  const std::string runtimeLog = ReadLog(plat::JoinPath(project_->projectDir(), kRuntimeLogName));
  for (const std::string& line : RuntimeErrorLines(runtimeLog)) host_.AddOutputLine(line);
  if (exitCode != 0)
    host_.AddOutputLine(
        plat::Format("There was an error.  The runtime command returned %u.", static_cast<unsigned>(exitCode)));
}

// Serves compile steps as well as run steps. The text waits in lastError_ because the call was
// posted, and the host is told before the message box holds things up.
void CBuildManager::OnRuntimeFailed(unsigned style, int helpTopic) {
  SetRunning(false);
  host_.StepFailed();
  ShowWorkbenchMessage(lastError_, style, helpTopic);
}

}  // namespace wb
