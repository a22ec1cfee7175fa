// Typed reads of the QEL.INI and Velim.INI keys: each key in its own file,
// the default when the key is missing (and for numbers when it is empty).
#include "inikeys/ini_keys.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class IniKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ini_keys_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("QEL_WINDIR", dir_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const char* file, const std::string& text) { std::ofstream(dir_ / file) << text; }

  fs::path dir_;
};

TEST_F(IniKeys, ValuesComeFromTheKeysOwnFileElseTheDefault) {
  EXPECT_EQ(ini_read(ini_key::Settings_TimeToSleepBeforeExit), 100);
  EXPECT_FALSE(ini_read(ini_key::Compatibility_UseShortKxNames));
  EXPECT_EQ(ini_read(ini_key::WaveDevice_Backend), "alsa");

  Write("QEL.INI", "[Settings]\nTimeToSleepBeforeExit=\n[Compatibility]\nUseShortKxNames=2\n"
                   "[Localization]\nlocale=de_DE\n[WaveDevice]\nBackend=file\n");
  Write("Velim.INI", "[Settings]\nTimeToSleepBeforeExit=7\n[SimFax]\nListenLaterMs=250\n"
                     "[WaveScanner]\nWaveDeviceID0=1, None\n");
  EXPECT_EQ(ini_read(ini_key::Settings_TimeToSleepBeforeExit), 100);  // empty: the default
  EXPECT_TRUE(ini_read(ini_key::Compatibility_UseShortKxNames));     // nonzero is on
  EXPECT_EQ(ini_read(ini_key::Localization_locale), "de_DE");
  EXPECT_EQ(ini_read(ini_key::WaveDevice_Backend), "alsa");           // QEL.INI is not Velim.INI
  EXPECT_EQ(ini_read(ini_key::SimFax_ListenLaterMs), 250);
  EXPECT_EQ(ini_read(ini_key::WaveScanner, "WaveDeviceID0"), "1, None");
  EXPECT_EQ(ini_read(ini_key::WaveScanner, "WaveDeviceID1"), "");

  EXPECT_TRUE(ini_write(ini_key::StartupLog_LastStep, "PymStart"));
  EXPECT_EQ(plat::IniGet("QEL.INI", "StartupLog", "LastStep"), "PymStart");
}

}  // namespace
