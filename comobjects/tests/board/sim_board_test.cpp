/*
 * Prepares the folder, profile, libraries and log server that a suite on the simulated board
 * needs, and pumps messages for its tests. MakeFolder has to come first, because Path builds names
 * from the folder it makes and the profile files are written there. WriteProfile then precedes
 * ScanProfile. The folder name and the log server are static and shared by a suite's tests, while
 * recorded message boxes belong to one test.
 */
#include "sim_board_test.h"

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"

#include <limits.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace simboardtest {

FakeLogServer* SimBoardTest::log_ = nullptr;
std::string SimBoardTest::windir_;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Flushing before the state is read lets a write that fails late count as a failure, as a failed
  // open does.
  return static_cast<bool>(out.flush());
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

bool RunTool(const std::vector<std::string>& argv) {
  HANDLE child = plat::Spawn(argv);
  if (!child) return false;
  WaitForSingleObject(child, 120000);
  // Starts as a failure, so an exit code that could not be fetched does not pass for success.
  DWORD code = 1;
  plat::GetExitCode(child, &code);
  CloseHandle(child);
  return code == 0;
}

void SimBoardTest::MakeFolder(const char* pattern) {
  std::string dir = pattern;
  // mkdtemp replaces the X's in place, hence the writable copy of the pattern.
  ASSERT_NE(mkdtemp(dir.data()), nullptr) << pattern;
  windir_ = dir;
  setenv("QEL_WINDIR", dir.c_str(), 1);
  setenv("QEL_RUNDIR", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
}

void SimBoardTest::WriteProfile(const std::string& boardText, const std::string& sections,
                                std::span<const char* const> leftOut) {
  const std::string board = Path("board.ini");
  ASSERT_TRUE(WriteFile(board, boardText));
  setenv("QEL_SIMBOARD", board.c_str(), 1);
  // The left-out technologies follow the last header, one a line, so 'sections' must end with a
  // newline.
  std::string velim = "[Profile]\nPath=Profile\n" + sections + "[ProfileExcludeTechnologies]\n";
  for (const char* tech : leftOut) velim += std::string(tech) + "\n";
  ASSERT_TRUE(WriteFile(Path("Velim.INI"), velim));
}

void SimBoardTest::ScanProfile() { ASSERT_TRUE(RunTool({Env("QEL_PROFCLI"), "-S"})); }

void SimBoardTest::SetProfileKeys(const std::string& keys) {
  ASSERT_TRUE(WriteFile(Path("keys.txt"), keys));
  ASSERT_TRUE(RunTool({Env("QEL_PROFCLI"), "-C", Path("keys.txt")}));
}

void SimBoardTest::RegisterLibrary(const std::string& path) {
  char lib[PATH_MAX];
  ASSERT_NE(realpath(path.c_str(), lib), nullptr) << path;
  ASSERT_EQ(com::RegisterServerLibrary(lib), S_OK) << lib;
}

void SimBoardTest::StartLogServer() {
  log_ = new FakeLogServer("refused");
  ASSERT_TRUE(log_->Ready());
}

void SimBoardTest::TearDownTestSuite() {
  delete log_;
  // The next suite in the same program starts from a null pointer, and deleting null is harmless
  // when set-up stopped early.
  log_ = nullptr;
}

void SimBoardTest::SetUp() {
  // The hook answers OK at once, so no box waits for a user. It captures this test and must be
  // gone before the test is.
  plat::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
    popups_.push_back(caption + ": " + text);
    return IDOK;
  });
}

void SimBoardTest::TearDown() {
  Pump();
  plat::SetMessageBoxHook({});
}

// The queue is drained and 'done' asked before the clock is read, so a limit of 0 still makes one
// full pass; Pump relies on that.
bool SimBoardTest::PumpUntil(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string SimBoardTest::LastErrorText() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo also clears the thread's error object, so a second call without a new failure
  // gives an empty text.
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string out = com::BstrToUtf8(text);
  SysFreeString(text);
  info->Release();
  return out;
}

}  // namespace simboardtest
