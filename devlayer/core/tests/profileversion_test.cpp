// The profile's build stamp against this build, and the profile store's
// place in the shutdown.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"
#include "velim/profile.h"

namespace {

// Checks how the build stamp stored in a profile is compared with the running build, and that the
// profile store is dropped with the last reference. Each test starts from an INI file that names a
// profile path and from a destroyed store, and the stamp it sets is not saved.
// VerifyProfileVersion then works on that same store, and the probe's count, number and text show
// what was reported.
class ProfileVersion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    WriteIni("[Profile]\nPath=Profile\n");
  }
  void TearDown() override { DestroyProfileStore(); }

  static void WriteIni(const std::string& extra) {
    velimtest::WriteFile(velimtest::EnvOr("QEL_WINDIR", "") + "/Velim.INI",
                         "[VelimClients]\nvelimclient_full.dll\n" + extra);
    // The store may still hold what it read under the old INI; without this the next access would
    // not start from the new file.
    DestroyProfileStore();
  }
  static void SetBuildDate(const char* text) {
    CProfile p;
    ASSERT_TRUE(p.CdRoot());
    ASSERT_TRUE(p.SetStr(REGID_VelimBuildDate, text));
  }
  static std::string Mismatch(const std::string& built) {
    return "Velim Resource Manager warning:Velim Profile created with Resource Manager=\"" + built +
           "\"  -  \"profcli.exe\" created with Resource Manager=\"" + GetVUXVersion() + "\"";
  }

  static ClientProbe* probe;
};
ClientProbe* ProfileVersion::probe = nullptr;

TEST_F(ProfileVersion, SameBuildPasses) {
  SetBuildDate(GetVUXVersion());
  int warnings = probe->warnings;
  EXPECT_TRUE(VerifyProfileVersion("profcli.exe"));
  EXPECT_EQ(probe->warnings, warnings);
}

TEST_F(ProfileVersion, OtherOrMissingBuildWarns) {
  for (std::string built : {"Resource Manager Built Nov 16 2006 13:22:19", ""}) {
    // The second pass sets no stamp at all, and the expected warning then quotes an empty build.
    if (!built.empty()) SetBuildDate(built.c_str());
    int warnings = probe->warnings;
    EXPECT_FALSE(VerifyProfileVersion("profcli.exe"));
    EXPECT_EQ(probe->warnings, warnings + 1);
    EXPECT_EQ(probe->lastNumber, 207008);
    EXPECT_EQ(probe->lastText, Mismatch(built));
    // Drops the unsaved 2006 stamp, or the second pass would still find it.
    DestroyProfileStore();
  }
}

TEST_F(ProfileVersion, UnreadableProfileFailsWithoutWarning) {
  WriteIni("");
  int warnings = probe->warnings;
  EXPECT_FALSE(VerifyProfileVersion("profcli.exe"));
  EXPECT_EQ(probe->warnings, warnings);
}

TEST_F(ProfileVersion, LastReleaseDropsUnsavedProfile) {
  SetBuildDate(GetVUXVersion());
  // The count goes from 0 to 1 and back, which runs the shutdown. The stamp matched this build
  // before that, so a false result means the store in memory is gone.
  ASSERT_EQ(Orvel_AddRef(), 1);
  ASSERT_EQ(Orvel_RelRef(), 0);
  EXPECT_FALSE(VerifyProfileVersion("profcli.exe")) << "the store was read again from disk";
}

}  // namespace
