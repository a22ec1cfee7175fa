// svccfg against the fake service manager: install, dependencies, the run
// state, the runtime's start checks, the stop through the engine's window,
// and the systemd unit it writes.
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/service.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "runtime_host.h"
#include "service_control.h"
#include "svccfg_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A missing file reads as empty text, which the callers' comparisons then show. Binary mode keeps
// the bytes as written, which the UTF-16 log below depends on.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using SvccfgServiceTest = SvcTest;

// Installs, edits the service through the manager, then installs again to see which fields
// survive. The first record also proves that the program path is quoted and that --runservice
// stands outside the quotes.
TEST_F(SvccfgServiceTest, InstallTwiceKeepsDisplayNameAndStartType) {
  EXPECT_EQ(Svccfg({"-install"}), 0);
  std::string first = Conf();
  EXPECT_NE(first.find("DisplayName=QEL Runtime Service\n"), std::string::npos) << first;
  EXPECT_NE(first.find("BinaryPath=\"" + std::string(std::getenv("QEL_SVCCFG")) + "\" --runservice\n"),
            std::string::npos)
      << first;
  SC_HANDLE m = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE s = OpenService(m, svc::kServiceName, SERVICE_ALL_ACCESS);
  // Plays the part of an administrator's edit. The next install must keep the start type and the
  // display name but replace the binary path "old".
  ASSERT_TRUE(ChangeServiceConfig(s, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, "old", nullptr, nullptr,
                                  nullptr, nullptr, nullptr, "Changed Name"));
  CloseServiceHandle(s);
  CloseServiceHandle(m);
  Service("GroupName", "telephony");
  EXPECT_EQ(Svccfg({"/INSTALL"}), 0);
  std::string second = Conf();
  EXPECT_NE(second.find("DisplayName=Changed Name\n"), std::string::npos) << second;
  EXPECT_NE(second.find("StartType=2\n"), std::string::npos) << second;
  EXPECT_NE(second.find("--runservice"), std::string::npos) << "the binary path is written anew";
  EXPECT_NE(second.find("Group=telephony\n"), std::string::npos);
  EXPECT_EQ(Svccfg({"-remove"}), 0);
  // Conf gives empty text when the record cannot be read, so this holds once the removal has
  // deleted it.
  EXPECT_EQ(Conf(), "");
}

// The second install runs over a service that already has two dependencies. An empty setting must
// clear them, not leave the old list in place.
TEST_F(SvccfgServiceTest, DependenciesSeparatedBySemicolons) {
  Service("Dependencies", "a;b");
  ASSERT_TRUE(svc::InstallService());
  EXPECT_EQ(Count(Conf(), "Dependency="), 2u);
  EXPECT_NE(Conf().find("Dependency=a\nDependency=b\n"), std::string::npos);
  Service("Dependencies", "");
  ASSERT_TRUE(svc::InstallService());
  EXPECT_EQ(Count(Conf(), "Dependency="), 0u);
}

// The answer of -level is the exit code itself: 1 while the service runs, and 0 both for a stopped
// service and for one that does not exist.
TEST_F(SvccfgServiceTest, LevelIsOneOnlyWhileRunning) {
  EXPECT_EQ(Svccfg({"-level"}), 0) << "no service";
  ASSERT_TRUE(svc::InstallService());
  EXPECT_EQ(Svccfg({"-level"}), 0) << "installed, stopped";
  StartFakeEngineService();
  EXPECT_EQ(Svccfg({"-LEVEL"}), 1);
  EXPECT_EQ(Svccfg({"-stop"}), 0);
  EXPECT_EQ(Svccfg({"-level"}), 0);
}

TEST_F(SvccfgServiceTest, TheStartRecordAndTheShowControl) {
  StartFakeEngineService();
  // The fake engine notes the fields it was handed, so this line checks the start record across
  // the library boundary. A change to the size the host fills in shows up here as something other
  // than 152.
  EXPECT_EQ(Read(work_ + "/started"), "size=152 service=1 debug=0 programs=0 settings=" + work_ + "/app.pym\n");
  ASSERT_TRUE(svc::ControlRuntimeService(svc::kShowControl));
  EXPECT_TRUE(FileAppears(work_ + "/shown"));
  ASSERT_TRUE(svc::StopRuntimeService());
  // Read at once and without polling on purpose: a wait here would hide a stop that returns before
  // the engine has handled its stop message.
  EXPECT_EQ(Read(work_ + "/stopped"), "stop steps ran\n") << "the stop returns after the engine's stop";
  std::string trace = Read(root_ + "/svccfg.trace");
  EXPECT_NE(trace.find("SetState(Running)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("OnServiceControlStop\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("SetState(Stopped)\n"), std::string::npos) << trace;
}

// Each case spoils one setting of a working configuration and expects one error box. RunRuntime is
// called in the test's own process, because the message box hook cannot see boxes of a spawned
// svccfg. The two rows with the same missing library check different parts of one message.
TEST_F(SvccfgServiceTest, TheEngineMustBeTheBuildAskedFor) {
  struct Case {
    const char* key;
    const char* value;
    const char* debug;
    const char* message;
  } cases[] = {
      {"NonDebugDLL", std::getenv("QEL_DEBUG_ONLY_ENGINE"), "0", "does not export \"NonDebugFlagFunc\""},
      {"DebugDLL", std::getenv("QEL_FAKE_ENGINE"), "1", "does not export \"DebugFlagFunc\""},
      {"NonDebugDLL", "/nowhere/libnone.so", "0", "Failed to load QEL DLL from \"/nowhere/libnone.so\""},
      {"NonDebugDLL", "/nowhere/libnone.so", "0", "[Service]\r\nDebugDLL=<QEL Debug DLL path name>\r\nNonDebugDLL="},
      {"NonDebugDLL", "", "0", "Cannot start QEL because runtime DLL location unknown."},
      {"SettingsFile", "", "0", "Missing SettingsFile= in [Service] section of QEL.INI"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    // The working values are written first and the case's own key after them, so nothing carries
    // over from the case before and the spoiled value wins.
    Service("SettingsFile", work_ + "/app.pym");
    Service("NonDebugDLL", std::getenv("QEL_FAKE_ENGINE"));
    Service("DebugDLL", "");
    Service("DialogsEnabled", "1");
    Service(c.key, c.value);
    Service("Debug", c.debug);
    svc::RunRuntime();
    ASSERT_EQ(boxes_.size(), 1u) << c.message;
    EXPECT_EQ(boxes_[0].first, "QEL Service Error");
    EXPECT_NE(boxes_[0].second.find(c.message), std::string::npos) << boxes_[0].second;
    // Both test engines write this file from PymDllStart, so its absence shows that a refused
    // engine was never started.
    EXPECT_FALSE(std::filesystem::exists(work_ + "/started")) << c.message;
    Service("DialogsEnabled", "0");
    svc::RunRuntime();
    // The count stays at the one box from the first run, although the second run meets the same
    // error.
    EXPECT_EQ(boxes_.size(), 1u) << "no box with DialogsEnabled=0";
  }
}

// With the real engine: the stop returns once the engine has run its stop
// steps, and the service process ends by itself.
TEST_F(SvccfgServiceTest, StopReturnsAfterTheEnginesStopSteps) {
  std::ofstream(work_ + "/app.pym") << "[GUI]\nStopIfNoTasks=0\n";
  Service("NonDebugDLL", std::string(std::getenv("QEL_LIBPATH")) + "/libengine.so");
  ASSERT_EQ(Svccfg({"-install"}), 0);
  ASSERT_EQ(Svccfg({"-start"}), 0);
  ASSERT_TRUE(Reaches(SERVICE_RUNNING));
  HWND monitor = 0;
  // The stop reaches the engine through its window, which may appear later than the Running state.
  // The loop allows 1000 tries of 20 ms, about 20 seconds.
  for (int i = 0; i < 1000 && !monitor; ++i, Sleep(20)) monitor = FindWindow("PYMMONITOR", nullptr);
  ASSERT_NE(monitor, 0u) << Read(root_ + "/svccfg.trace");
  EXPECT_EQ(Svccfg({"-stop"}), 0);
  DWORD state = 0;
  EXPECT_TRUE(svc::QueryRunState(&state));
  EXPECT_EQ(state, SERVICE_STOPPED);
  std::string log = Read(work_ + "/QEL.log");
  // The bytes FF FE mark UTF-16 in little-endian order. Keeping the low byte of each pair, from
  // offset 2 on, is enough for the ASCII text searched for below.
  if (log.rfind("\xFF\xFE", 0) == 0) {
    std::string narrow;
    for (std::size_t i = 2; i + 1 < log.size(); i += 2) narrow += log[i];
    log = narrow;
  }
  EXPECT_NE(log.find("Stopping: Service stopped"), std::string::npos) << log;
}

// Leaves the fake manager for a moment so that the install writes a real systemd unit, but into
// the test's own folder. The spawned svccfg inherits these variables.
TEST_F(SvccfgServiceTest, TheUnitFileIsTheGoldenText) {
  std::string units = root_ + "/units";
  unsetenv("QEL_SERVICE_MANAGER");
  setenv("QEL_SYSTEMD_UNIT_DIR", units.c_str(), 1);
  EXPECT_EQ(Svccfg({"-install"}), 0);
  unsetenv("QEL_SYSTEMD_UNIT_DIR");
  // Restored before the comparison, so that TearDown asks the fake manager about a leftover
  // service and not the real one.
  setenv("QEL_SERVICE_MANAGER", "fake", 1);
  std::string golden = Read(std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/golden/PYMRuntimeService.service");
  auto put = [&golden](const std::string& key, const std::string& value) {
    // Searches from the start until no key is left, so a value must not contain its own key or the
    // loop would not end.
    for (std::size_t at; (at = golden.find(key)) != std::string::npos;) golden.replace(at, key.size(), value);
  };
  put("@SVCCFG@", std::getenv("QEL_SVCCFG"));
  put("@RUNDIR@", plat::RuntimeDir());
  put("@WINDIR@", plat::WindowsDir());
  // A system unit, installed by root, is wanted by multi-user.target; systemd's user manager has
  // default.target instead.
  put("@TARGET@", geteuid() == 0 ? "multi-user.target" : "default.target");
  EXPECT_EQ(Read(units + "/PYMRuntimeService.service"), golden);
}

}  // namespace
