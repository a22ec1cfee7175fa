// Fixture of the device-manager tests: a private Windows directory with a
// profile, the recording client module, the tests' own technology classes and
// a manager torn down around each test.
#pragma once
#include <gtest/gtest.h>

#include "devmgr_fakes.h"
#include "test_support.h"
#include "velim/devmgr.h"
#include "velim/routerinfo.h"

class DevMgrEnv : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe_ = velimtest::InstallTestClient(); }

  void SetUp() override {
    ASSERT_NE(probe_, nullptr);
    CDevMgr::ShutdownHACK();
    windir_ = velimtest::UsePrivateDirs("devmgr");
    velimtest::WriteFile(windir_ + "/Velim.INI",
                         "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n");
    DestroyProfileStore();
    ResetRouterGroups();
    *probe_ = ClientProbe{};
    mgrtest::Counters() = mgrtest::FakeCounters{};
    mgrtest::InstallFakeClasses();
  }
  void TearDown() override {
    mgrtest::DrainMessages();  // state changes still queued for open devices
    CDevMgr::ShutdownHACK();
    mgrtest::RemoveFakeClasses();
    ResetRouterGroups();
    DestroyProfileStore();
  }

  static DEVOPENPARAMS Range(RESTYPE res, int first, int last) {
    return DEVOPENPARAMS{20, res, first, last, nullptr};
  }
  int Errors() const { return probe_->errors; }
  int LastError() const { return probe_->lastNumber; }
  std::string LastText() const { return probe_->lastText; }

  static inline ClientProbe* probe_ = nullptr;
  std::string windir_;
};
