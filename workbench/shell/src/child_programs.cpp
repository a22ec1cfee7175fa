/*
 * Starts the workbench's helper processes through plat::Spawn and shows a message box when a start
 * gives no handle. The phone's launcher keeps its process handle and ends that process on
 * destruction, while the two Start functions return theirs to the caller, null after a failure.
 */
#include "wbshell/child_programs.h"

#include "platform/debug.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"
#include "wbhelpers/error_code.h"
#include "wbshell/installation.h"
#include "wbshell/workbench_message.h"

namespace wb {
namespace {

constexpr const char kPhoneWindowClass[] = "SIMPHIDDEN";
constexpr DWORD kPhoneEndedCode = 1;

}  // namespace

// The phone started here goes with the workbench; one started elsewhere stays.
PhoneLauncher::~PhoneLauncher() {
  // running() also closes the handle of a phone that has already ended, so nothing is left to
  // release on this return.
  if (!running()) return;
  plat::TerminateProcessHandle(process_, kPhoneEndedCode);
  // Termination may complete after the call returns; the wait keeps the handle open until the
  // process is gone.
  WaitForSingleObject(process_, INFINITE);
  CloseHandle(process_);
}

// The zero timeout polls without blocking. An ended process has its handle closed and cleared
// here, so Launch can overwrite process_ without leaking it.
HANDLE PhoneLauncher::running() {
  if (process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
    CloseHandle(process_);
    process_ = nullptr;
  }
  return process_;
}

bool PhoneLauncher::Launch() {
  // The window answers for a phone started elsewhere; the handle for ours
  // while it is still making its window.
  if (FindWindow(kPhoneWindowClass, nullptr) || running()) return true;
  process_ = plat::Spawn({program_});
  if (!process_) MessageBox(0, "Error starting Simulated Phone", "workbench", MB_OK | MB_ICONERROR);
  return process_ != nullptr;
}

std::string StartFailureText(const std::string& name) {
  return plat::Format("The program %s failed to start. %s", name.c_str(), FormatErrorCode(-1).c_str());
}

HANDLE StartLineConfig(const std::string& program, const std::string& databasePath) {
  HANDLE child = plat::Spawn({program, "-", databasePath});
  if (!child) ShowWorkbenchMessage(StartFailureText(plat::BaseName(program)), MB_ICONERROR, kHelpBuildErrors);
  return child;
}

HANDLE StartSettingsEditor(const std::string& program, const std::string& settingsPath) {
  HANDLE child = plat::Spawn({program, settingsPath});
  if (!child)
    MessageBox(0, "cfgtool.exe failed to start.\nPlease make sure it is in the same directory as workbench.exe.",
               "workbench", MB_OK | MB_ICONERROR);
  return child;
}

}  // namespace wb
