// Technology scanning: registration with the exclusion list, the scan's
// profile and monitor calls, the machine-wide scan lock and the previous
// profile kept when a scan fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "devmgr_fakes.h"
#include "layer_env.h"
#include "scan_fakes.h"
#include "test_support.h"
#include "velim/layer.h"

using namespace scantest;
using Events = std::vector<std::string>;

namespace {

// Runs CScanMgr with fake scanners that write device names into the profile and a monitor that
// records each callback. Scanners are registered first, where the exclusion list can drop them;
// Scan then runs the remaining ones in order of registration, and the tests read the outcome
// through the profile calls. Registrations and the exclusion list are static state, so the fixture
// resets them before and after each test. The scanners are locals of a test body and must not stay
// registered for the next one.
class ScanMgrTest : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    CScanMgr::Reset();
  }
  void TearDown() override {
    CScanMgr::Reset();
    LayerEnv::TearDown();
  }
  // Writes the client and profile sections along with the list. Call it before the first
  // RegisterScanner, which is where a bad list is reported.
  void Exclude(const std::string& lines) {
    WriteIni("[VelimClients]\nvelimclient_errs.dll\n[Profile]\nPath=Profile\n"
             "[ProfileExcludeTechnologies]\n" + lines);
  }
  static int Int(REGID id) {
    int v = -1;
    EXPECT_TRUE(GetProfileRootInt(id, &v));
    return v;
  }
  static int ListTech(int n) {
    int v = -1;
    EXPECT_TRUE(GetProfileListInt(REGID_TechTypes, n, REGID_TechType, &v));
    return v;
  }
  RecordingScanMonitor monitor;
  CTechProfile profile;
};

TEST_F(ScanMgrTest, ExcludedTechnologyIsSkippedAndTheOtherWritten) {
  // The leading # turns the first line into a comment, so only SimTrunk is excluded.
  Exclude("#R4GcTrunk\nSimTrunk\n");
  FakeScanner trunk(TECHTYPE_SimTrunk, RESTYPE_Trunk, 1);
  FakeScanner wave(TECHTYPE_WaveMedia, RESTYPE_Media, 2);
  // Registering an excluded scanner counts as success. The monitor hears of the skip at once,
  // which is why "skip 1001" comes before "start".
  ASSERT_TRUE(CScanMgr::RegisterScanner(trunk, monitor));
  ASSERT_TRUE(CScanMgr::RegisterScanner(wave, monitor));
  EXPECT_TRUE(CScanMgr::IsTechTypeIgnored(TECHTYPE_SimTrunk));
  EXPECT_FALSE(CScanMgr::IsTechTypeIgnored(TECHTYPE_R4GcTrunk));
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor)) << LastText();
  EXPECT_EQ(monitor.events, (Events{"skip 1001", "start", "tech 2004", "done 2004 2", "end"}));
  EXPECT_EQ(Int(REGID_TechCount), 1);
  EXPECT_EQ(ListTech(0), TECHTYPE_WaveMedia);
  int n = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, &n));
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_WaveMedia, REGID_ResType, &n));
  EXPECT_EQ(n, RESTYPE_Media);
  char text[128];
  // Index 1 is the second of the two devices, so the fake scanner has named it "2004#1".
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_WaveMedia, 1, REGID_DevName, text, sizeof text, &n));
  EXPECT_STREQ(text, "2004#1");
  ASSERT_TRUE(GetProfileRootStr(REGID_VelimBuildDate, text, sizeof text, &n));
  EXPECT_STREQ(text, GetVUXVersion());
  ASSERT_TRUE(GetProfileRootStr(REGID_ScanDateTime, text, sizeof text, &n));
  int mo, d, y, h, mi, s;
  EXPECT_EQ(std::sscanf(text, "%2d/%2d/%4d %2d:%2d:%2d", &mo, &d, &y, &h, &mi, &s), 6) << text;
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST_F(ScanMgrTest, TechnologiesWithoutDevicesGetNoEntryAndNoListPlace) {
  // The scanner without devices sits in the middle to show that the list closes up: SimTrunk lands
  // at place 1, not 2. The monitor still gets its start and a "done" with 0.
  FakeScanner a(TECHTYPE_R4DxMedia, RESTYPE_Media, 2), none(TECHTYPE_R4FxFax, RESTYPE_Fax, 0),
      c(TECHTYPE_SimTrunk, RESTYPE_Trunk, 1);
  for (FakeScanner* s : {&a, &none, &c}) ASSERT_TRUE(CScanMgr::RegisterScanner(*s, monitor));
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor));
  EXPECT_EQ(monitor.events, (Events{"start", "tech 2002", "done 2002 2", "tech 3001", "done 3001 0",
                                    "tech 1001", "done 1001 1", "end"}));
  EXPECT_EQ(Int(REGID_TechCount), 2);
  EXPECT_EQ(ListTech(0), TECHTYPE_R4DxMedia);
  EXPECT_EQ(ListTech(1), TECHTYPE_SimTrunk);
  // Starts as true, so a call that left it untouched would fail the check.
  bool exists = true;
  ASSERT_TRUE(profile.TechIdExists(TECHTYPE_R4FxFax, REGID_TechType, &exists));
  EXPECT_FALSE(exists);
}

TEST_F(ScanMgrTest, FailingScannerEndsTheScanAndThePreviousProfileStays) {
  ASSERT_TRUE(mgrtest::WriteTechs({{TECHTYPE_TapiMedia, RESTYPE_Media, 3}}, true));
  FakeScanner a(TECHTYPE_R4DxMedia, RESTYPE_Media, 2), bad(TECHTYPE_R4FxFax, RESTYPE_Fax, 1),
      c(TECHTYPE_SimTrunk, RESTYPE_Trunk, 1);
  bad.fails = true;
  for (FakeScanner* s : {&a, &bad, &c}) ASSERT_TRUE(CScanMgr::RegisterScanner(*s, monitor));
  EXPECT_FALSE(CScanMgr::Scan(profile, monitor));
  // The failing scanner gets no "done" and the third one never starts, but "end" still closes the
  // scan.
  EXPECT_EQ(monitor.events, (Events{"start", "tech 2002", "done 2002 2", "tech 3001", "end"}));
  EXPECT_EQ(Int(REGID_TechCount), 1);
  EXPECT_EQ(ListTech(0), TECHTYPE_TapiMedia);
  // The reads above may come from the store in memory; after this they have to come from disk.
  DestroyProfileStore();  // and the files are the previous ones too
  EXPECT_EQ(Int(REGID_TechCount), 1);
  EXPECT_EQ(ListTech(0), TECHTYPE_TapiMedia);
}

// The live profile stays the very same files, untouched, until the new one
// is saved over it: a kill at any moment of a scan leaves a profile.
TEST_F(ScanMgrTest, ProfileOnDiskIsUntouchedWhileAScanRuns) {
  ASSERT_TRUE(mgrtest::WriteTechs({{TECHTYPE_TapiMedia, RESTYPE_Media, 3}}, true));
  const std::string files[] = {windir_ + "/Profile/Profile.bin", windir_ + "/Profile/Profile.str"};
  // Held open, so a file deleted and written anew cannot take the same number.
  int held[2];
  for (int i = 0; i < 2; ++i) ASSERT_GE(held[i] = ::open(files[i].c_str(), O_RDONLY), 0);
  // Gives each file's content, or "replaced" when the path no longer leads to the file held open.
  // The inode must match, and the held file must still have its one link, which drops to 0 when a
  // file is deleted.
  auto snapshot = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < 2; ++i) {
      struct stat now {}, kept {};
      ::fstat(held[i], &kept);
      bool same = ::stat(files[i].c_str(), &now) == 0 && now.st_ino == kept.st_ino && kept.st_nlink == 1;
      out.push_back(same ? velimtest::ReadFile(files[i]) : "replaced");
    }
    return out;
  };
  const auto before = snapshot();
  FakeScanner a(TECHTYPE_R4DxMedia, RESTYPE_Media, 2);
  int checks = 0;
  a.during = [&] {
    EXPECT_EQ(snapshot(), before);
    ++checks;
  };
  ASSERT_TRUE(CScanMgr::RegisterScanner(a, monitor));
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor));
  // The expectation in the hook proves nothing unless the hook ran, so the runs are counted.
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(snapshot(), before);
  for (int fd : held) ::close(fd);
  // Until here the new profile was only in memory, even though the scan had succeeded. Dropping
  // the store after the save makes the last check read the files.
  ASSERT_TRUE(profile.Save());
  DestroyProfileStore();
  EXPECT_EQ(ListTech(0), TECHTYPE_R4DxMedia);
}

TEST_F(ScanMgrTest, FailedFirstScanLeavesAnEmptyProfile) {
  FakeScanner a(TECHTYPE_R4DxMedia, RESTYPE_Media, 2), bad(TECHTYPE_R4FxFax, RESTYPE_Fax, 1);
  bad.fails = true;
  for (FakeScanner* s : {&a, &bad}) ASSERT_TRUE(CScanMgr::RegisterScanner(*s, monitor));
  EXPECT_FALSE(CScanMgr::Scan(profile, monitor));
  int n = -1;
  // The first scanner had already found two devices, so 0 shows that its work was discarded along
  // with the failed one's. Reading the missing count succeeds and gives 0.
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &n));
  EXPECT_EQ(n, 0);
}

TEST_F(ScanMgrTest, SameScannerTwiceIsRefusedAnotherOfTheSameTechnologyRuns) {
  FakeScanner a(TECHTYPE_WaveMedia, RESTYPE_Media, 1), b(TECHTYPE_WaveMedia, RESTYPE_Media, 1);
  ASSERT_TRUE(CScanMgr::RegisterScanner(a, monitor));
  // The check is on the scanner object, not on its technology: a second time for a is refused,
  // while b with the same technology is accepted and runs after it.
  EXPECT_FALSE(CScanMgr::RegisterScanner(a, monitor));
  EXPECT_EQ(LastError(), 168005);
  EXPECT_TRUE(CScanMgr::RegisterScanner(b, monitor));
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor));
  EXPECT_EQ(monitor.events, (Events{"start", "tech 2004", "done 2004 1", "tech 2004", "done 2004 1", "end"}));
}

struct ExclusionCase {
  const char* what;
  std::string lines;
  int error;  // 0: accepted
};

std::string Repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST_F(ScanMgrTest, ExclusionListErrorsFailEveryLaterCall) {
  // Each line takes its length plus one byte in the section.
  const ExclusionCase cases[] = {
      {"full name is not a short name", "TECHTYPE_SimTrunk\n", 168003},
      {"unknown name", "NoSuchTech\n", 168003},
      {"510 bytes", Repeat("SWVR\n", 102), 0},
      {"511 bytes", Repeat("SWVR\n", 101) + "NuTTS\n", 168002},
      {"far too long", Repeat("R4GcTrunk\n", 80), 168002},
      {"comments and blanks", "# R4GcTrunk\n\nsimmedia\n", 0},
  };
  for (const ExclusionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A list error sticks until the reset, so without it the first bad case would fail all those
    // after it.
    CScanMgr::Reset();
    Exclude(c.lines);
    // Cleared so that an accepted case is not judged by the error number of the case before.
    probe_->lastNumber = 0;
    RecordingScanMonitor m;
    FakeScanner s(TECHTYPE_WaveMedia, RESTYPE_Media, 1);
    EXPECT_EQ(CScanMgr::RegisterScanner(s, m), c.error == 0);
    EXPECT_EQ(LastError(), c.error) << LastText();
    if (c.error == 0) continue;
    EXPECT_FALSE(CScanMgr::RegisterScanner(s, m));
    EXPECT_FALSE(CScanMgr::Scan(profile, m));
    EXPECT_EQ(m.events, (Events{"start"}));  // no end: the scan never began
  }
  // The list of the last case is still in force. It says simmedia in lower case, so names match
  // regardless of case.
  EXPECT_TRUE(CScanMgr::IsTechTypeIgnored(TECHTYPE_SimMedia));
}

TEST_F(ScanMgrTest, ScanInAnotherProcessIsRefused) {
  ASSERT_TRUE(mgrtest::WriteTechs({{TECHTYPE_TapiMedia, RESTYPE_Media, 3}}, true));
  std::string release = windir_ + "/release";
  velimtest::Child other = velimtest::StartHelper("scan_holder", {release});
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The helper's output is the sign that its scan is running. The loop also stops when the helper
  // ends or ten seconds pass, and the assert then prints the helper's error output.
  while (velimtest::ReadFile(other.outPath).empty() && !velimtest::HasEnded(other) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(velimtest::ReadFile(other.outPath), "scanning\n") << velimtest::ReadFile(other.errPath);

  FakeScanner a(TECHTYPE_R4DxMedia, RESTYPE_Media, 2);
  ASSERT_TRUE(CScanMgr::RegisterScanner(a, monitor));
  EXPECT_FALSE(CScanMgr::Scan(profile, monitor));
  EXPECT_EQ(LastError(), 168009);
  EXPECT_STREQ(probe_->lastText, "Velim Resource Manager error:Scan already in progress. You can "
                                 "only run one scanner at a time.");
  // A refused lock still gives the monitor its "end", unlike a bad exclusion list, which leaves
  // "start" alone.
  EXPECT_EQ(monitor.events, (Events{"start", "end"}));
  EXPECT_EQ(Int(REGID_TechCount), 1);  // untouched
  EXPECT_EQ(ListTech(0), TECHTYPE_TapiMedia);

  // The helper waits for this file to appear. Waiting for its exit makes sure its lock is gone
  // before the next scan.
  velimtest::WriteFile(release, "");
  EXPECT_EQ(velimtest::WaitHelper(other).exitCode, 0);
  // The scanner registered before the refusal is still registered and runs now.
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor));  // the lock went with the other scan
  EXPECT_EQ(ListTech(0), TECHTYPE_R4DxMedia);
}

}  // namespace
