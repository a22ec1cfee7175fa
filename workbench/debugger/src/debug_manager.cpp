/*
 * Takes one debugging run from start to end. StartDebugging enters the project folder, creates the
 * server, sends the options, opens the pipe, starts the debugger and then the runtime, and last
 * sets the reader on the pipe. The server gets the write end, while the read end stays here for
 * the reader, which feeds the shell's sink. EndDebugging stops the server before the reader and
 * closes the pipe after both.
 */
#include "debugger/debug_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "debugger/debug_client.h"
#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"

namespace {

std::string Printf(const char* fmt, unsigned long value) {
  char buf[600];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

std::string CurrentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : std::string();
}

}  // namespace

// The dot counts only inside the file name: /a.b/prog has its last dot at 2, before the name at 5,
// and becomes /a.b/prog.kx, while /a.b/prog.src gives the same result by losing .src.
std::string CompiledProgramName(const std::string& programPath) {
  std::size_t name = programPath.find_last_of("/\\");
  name = name == std::string::npos ? 0 : name + 1;
  std::size_t dot = programPath.rfind('.');
  std::string base = dot != std::string::npos && dot >= name ? programPath.substr(0, dot) : programPath;
  return base + ".kx";
}

CDebugManager::CDebugManager(DebugShell& shell, DebugOptionSource& options) : shell_(shell), options_(options) {}

CDebugManager::~CDebugManager() {
  shell_.WatchServer(-1);
  if (serverConnected_) DebugStop();
  // The reader must have stopped before the pipe closes: its thread polls pipeRead_, and a closed
  // number could be reused for another file.
  reader_.Stop();
  ClosePipe();
}

// Needs a created server. The result codes are dropped, so an option that is not taken does not
// stop the run.
void CDebugManager::SendDebugOptions() {
  for (const DebugOptionRow& row : kDebugOptionRows)
    DebugSetOption(row.option, options_.Read(row.valueName, kDebugOptionDefault));
}

bool CDebugManager::OpenPipe() {
  int fds[2];
  // Close-on-exec keeps both ends out of programs started later; a stray copy of the write end
  // would hide the server's end from the reader.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    // Saved at once, because the calls that build and show the message may change errno.
    int error = errno;
    MessageBox(0, Printf("::CreatePipe() Failed. Last Error = %u", static_cast<unsigned>(error)).c_str(), "Error",
               MB_OK);
    std::string text = "Cannot initialize KDM " + std::string(std::strerror(error));
    MessageBox(0, text.substr(0, 511).c_str(), "Fatal", MB_OK | MB_ICONERROR);
    return false;
  }
  pipeRead_ = fds[0];
  pipeWrite_ = fds[1];
  return true;
}

void CDebugManager::ClosePipe() {
  for (int* fd : {&pipeWrite_, &pipeRead_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void CDebugManager::StartDebugging(const std::string& programPath) {
  shell_.SetWaitCursor(true);
  shell_.ClearTaskLists();
  std::string compiled = CompiledProgramName(programPath);
  DebugProject project = shell_.Project();
  if (chdir(project.directory.c_str()) != 0) {
    std::string text = "Cannot open the project folder " + project.directory + ": " + std::strerror(errno);
    MessageBox(0, text.c_str(), "Error", MB_OK | MB_ICONERROR);
    shell_.SetWaitCursor(false);
    return;
  }
  // Create has already shown the server's own text, if it sent one.
  if (!DebugCreateServer()) {
    shell_.SetWaitCursor(false);
    return;
  }
  serverConnected_ = true;
  // Sent before the runtime starts, so they are in place before its first task.
  SendDebugOptions();
  if (!OpenPipe()) {
    shell_.SetWaitCursor(false);
    return;
  }
  std::u16string dir = plat::Utf8ToU16(CurrentDirectory());
  std::int32_t r = DebugStart(dir.c_str(), static_cast<std::int32_t>(getpid()), pipeWrite_, &maxMsgBytes_);
  if (r != dbg::kDbgOk) {
    shell_.FatalErrorExit(Printf("DbgDebuggerStart=%u", static_cast<std::uint32_t>(r)));
    return;
  }
  // The server holds its own copy of the write end: with this one closed,
  // the reader sees the pipe close when the server ends, however it ends.
  close(pipeWrite_);
  pipeWrite_ = -1;
  if (!shell_.OpenTasksWindow()) {
    shell_.FatalErrorExit("Cannot create TreeDoc");
    return;
  }
  debuggingActive_ = true;
  std::string settingsFile = project.directory + "/" + project.settingsName;
  // The runtime starts what the settings file names: without the program
  // there, it would debug another one or none.
  if (chdir(project.directory.c_str()) != 0 ||
      !WritePrivateProfileString("AutoStart", "KXProgram1", compiled.c_str(), settingsFile.c_str())) {
    MessageBox(0, wb::SettingsWriteErrorText(errno, "AutoStart", "KXProgram1", settingsFile).c_str(), "Error",
               MB_OK | MB_ICONERROR);
    EndDebugging();
    shell_.SetWaitCursor(false);
    return;
  }
  DebugStartRuntime(plat::Utf8ToU16(project.settingsName).c_str());
  shell_.WatchServer(DebugClient().Socket());
  // What was written since DebugStart has waited in the pipe and is read now.
  if (!reader_.Start(pipeRead_, shell_.MessageSink())) MessageBox(0, "Fatal", "Cannot create Msg thread", MB_ICONERROR);
  shell_.SetWaitCursor(false);
}

// Watching stops first, so the intended close is not taken for a dead server. The reader still
// empties the pipe during DebugStop, so a full pipe does not hold up the server's last messages.
void CDebugManager::EndDebugging() {
  shell_.WatchServer(-1);
  DebugStop();
  reader_.Stop();
  ClosePipe();
  debuggingActive_ = false;
  shell_.HideWatchWindow();
  shell_.CloseDebugWindows();
  shell_.HideDebugBars();
}

void CDebugManager::EndRunWithMessage(const std::string& text) {
  MessageBox(0, text.c_str(), "QEL Debugger", MB_OK | MB_ICONERROR);
  EndDebugging();
}
