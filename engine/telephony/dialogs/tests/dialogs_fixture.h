// Environment of the dialog tests: a fresh Windows directory whose profile
// holds the simulated devices (media, two faxes, ...) and the media's WAV
// output in the same directory. The harness's main provides the Qt
// application; dialogs_env.cpp registers this environment.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dynlib.h"
#include "velim/devmgr.h"
#include "velim/profile.h"
#include "velim/simdevices.h"

class DialogsEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/qel-rmdialogs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("QEL_WINDIR", dir.c_str(), 1);
    setenv("QEL_RUNDIR", (dir + "/run").c_str(), 1);
    std::filesystem::create_directory(dir + "/run");
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
    std::ofstream(dir + "/Velim.INI") << "[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile="
                                      << dir << "/played.wav\n";
    // The device layer reports through its client, the engine library.
    ASSERT_NE(LoadLibrary("engine.dll"), nullptr);
    CTechProfile profile;
    ASSERT_TRUE(SimDevicesInstall());
    ASSERT_TRUE(SimDevicesWriteProfile(profile, SimDeviceCounts{}));
    ASSERT_TRUE(profile.Save());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static inline std::string dir;
};
