// The voice channel class as the device manager makes it: a profile that
// names the technology and one channel is enough to open a working device.
#include <gtest/gtest.h>

#include "../../core/tests/devmgr_fakes.h"
#include "../../core/tests/sim_libs.h"
#include "../../core/tests/test_support.h"
#include "r4dxmedia.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "velim/devmgr.h"
#include "velim/routerinfo.h"

namespace {

// Runs against the real CDevMgr. Manager, profile store, router groups and shared devices are
// process-wide, so they are cleared around each test.
class DxManager : public ::testing::Test {
 protected:
  // The client is installed once for the suite and kept in probe_; SetUp stops a test if that
  // failed.
  static void SetUpTestSuite() { probe_ = velimtest::InstallTestClient(); }

  void SetUp() override {
    ASSERT_NE(probe_, nullptr);
    CDevMgr::ShutdownHACK();
    const std::string windir = velimtest::UsePrivateDirs("dxmanager");
    velimtest::UseSimLibsFirst();
    velimtest::WriteFile(windir + "/Velim.INI", "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n");
    // Destroyed after the private directory and its Velim.INI exist, so that no store opened for
    // an earlier directory is used again.
    DestroyProfileStore();
    ResetRouterGroups();
    simboard::Reset();
  }
  void TearDown() override {
    // Messages are drained before the manager shuts down, and the shared devices go after it.
    mgrtest::DrainMessages();
    CDevMgr::ShutdownHACK();
    CSharedDeviceMgr::Shutdown();
    ResetRouterGroups();
    DestroyProfileStore();
  }

  static inline ClientProbe* probe_ = nullptr;
};

TEST_F(DxManager, TheProfileNamesTheVoiceChannelClass) {
  ASSERT_TRUE(mgrtest::WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 1}}));
  CTechProfile p;
  const TECHTYPE t = TECHTYPE_R4DxMedia;
  ASSERT_TRUE(p.SetDevStr(t, 0, REGID_DialogicDevName, "dxxxB1C2"));
  for (REGID id : {REGID_R4DxMediaPerfectCallAnalysisDisable, REGID_R4DxMediaUseDigitCountEvents,
                   REGID_R4DxMediaRecord2BeepDisabled})
    ASSERT_TRUE(p.SetDevBool(t, 0, id, false));
  // With no listening configured, GetListenSlot() below must answer -1.
  ASSERT_TRUE(p.SetDevInt(t, 0, REGID_ListenType, LISTENTYPE_None));
  CDev* dev = nullptr;
  bool noneFree = true;
  ASSERT_TRUE(CDevMgr::Open(DEVOPENPARAMS{20, RESTYPE_Media, 0, 0, nullptr}, &dev, &noneFree)) << probe_->lastText;
  ASSERT_NE(dev, nullptr);
  // The cast succeeds only if the manager built the voice channel class for this technology.
  auto* dx = dynamic_cast<CR4DxMedia*>(dev);
  ASSERT_NE(dx, nullptr) << "the class registered for the technology";
  // Open may return before the device is ready, so the test pumps until Idle before it asks for
  // the handle.
  EXPECT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; })) << probe_->lastText;
  EXPECT_EQ(dx->GetListenSlot(), -1);
  int handle = -1;
  bool pending = false;
  ASSERT_TRUE(dev->GetInt(REGID_R4DxDevHandle, &handle, &pending));
  // Index 0 was given the name of channel 2, so this shows that the name in the profile, not the
  // index, selects the channel.
  EXPECT_STREQ(ATDV_NAMEP(handle), "dxxxB1C2");
  EXPECT_TRUE(CDevMgr::Close(*dev)) << probe_->lastText;
}

}  // namespace
