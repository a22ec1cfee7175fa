/*
 * Gives each test its own folder under /tmp and steers svccfg to it through environment variables
 * and QEL.INI. The test process and the programs it spawns share both, so direct svc calls and a
 * spawned svccfg work on the same service. Waiting is done by polling with a limit.
 */
#include "svccfg_test_support.h"

#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/service.h"
#include "platform/sync.h"
#include "service_control.h"

#include <cstdlib>
#include <filesystem>

namespace {
constexpr int kPollMs = 20;
}

void SvcTest::SetUp() {
  char tmpl[] = "/tmp/qel-svccfg-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  work_ = root_ + "/work";
  std::filesystem::create_directories(root_ + "/win");
  std::filesystem::create_directories(work_);
  // Set before the first Service call, so that the settings land in this test's folder and not in
  // the user's own.
  setenv("QEL_WINDIR", (root_ + "/win").c_str(), 1);
  setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
  setenv("QEL_SERVICE_MANAGER", "fake", 1);
  Service("SettingsFile", work_ + "/app.pym");
  Service("StartDir", work_);
  Service("Debug", "0");
  Service("NonDebugDLL", std::getenv("QEL_FAKE_ENGINE"));
  Service("LogFile", root_ + "/svccfg.trace");
  // Answers OK to each box, so no test blocks on a question. The caption is stored first, though
  // the hook receives it second.
  plat::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
    boxes_.emplace_back(caption, text);
    return IDOK;
  });
}

void SvcTest::TearDown() {
  // Must come before the folder is removed, since the service's record and settings live there.
  StopLeftOver();
  plat::SetMessageBoxHook({});
  std::filesystem::remove_all(root_);
}

void SvcTest::Service(const std::string& key, const std::string& value) {
  ASSERT_TRUE(plat::IniSet("QEL.INI", "Service", key, value));
}

int SvcTest::Svccfg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{std::getenv("QEL_SVCCFG")};
  argv.insert(argv.end(), args.begin(), args.end());
  HANDLE h = plat::Spawn(argv);
  // Stays the result when the spawn fails or 60 seconds pass, so it cannot pass for an exit code
  // of 0 or 1.
  DWORD code = STILL_ACTIVE;
  if (h && WaitForSingleObject(h, 60000) == WAIT_OBJECT_0) plat::GetExitCode(h, &code);
  if (h) CloseHandle(h);
  return int(code);
}

std::string SvcTest::Conf() const {
  std::string text;
  plat::ReadWholeFile(root_ + "/run/services/" + svc::kServiceName + ".conf", text);
  return text;
}

bool SvcTest::Reaches(DWORD state, int timeoutMs) const {
  // Counts sleeps, not clock time, so slow queries stretch the limit; even a limit of 0 gets one
  // check.
  for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
    DWORD now = 0;
    if (svc::QueryRunState(&now) && now == state) return true;
    Sleep(kPollMs);
  }
  return false;
}

bool SvcTest::FileAppears(const std::string& path, int timeoutMs) const {
  for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
    if (std::filesystem::exists(path)) return true;
    Sleep(kPollMs);
  }
  return false;
}

void SvcTest::StartFakeEngineService() {
  ASSERT_EQ(Svccfg({"-install"}), 0);
  ASSERT_EQ(Svccfg({"-start"}), 0);
  ASSERT_TRUE(FileAppears(work_ + "/started"));
  ASSERT_TRUE(Reaches(SERVICE_RUNNING));
}

void SvcTest::StopLeftOver() {
  DWORD state = 0;
  // A failed query, as when no service is installed, means there is nothing to stop.
  if (svc::QueryRunState(&state) && state != SERVICE_STOPPED) svc::StopRuntimeService();
}
