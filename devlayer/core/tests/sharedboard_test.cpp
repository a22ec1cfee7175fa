// Shared board devices over the simulated vendor libraries.
#include <gtest/gtest.h>

#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "sim_libs.h"
#include "test_support.h"
#include "sharedboard.h"

namespace {

// Checks that CSharedDeviceMgr gives users of the same kind and name one common device, which
// opens its board handle on the first use and closes it when the last user leaves. This table
// holds control functions of the simulated vendor libraries, bound once for the suite. Through it
// the tests count opens and stops, force an open to fail and see registered handlers from the
// library's side. Each test begins with a simulator reset and ends with the manager's shutdown.
struct BoardControl {
  int (*openNow)(const char*);
  int (*opensTotal)(const char*);
  void (*failOpen)(const char*, bool);
  int (*gcStops)();
  int (*handlerCount)(long);
  void (*reset)();
};

long NoOpHandler() { return 0; }

class SharedBoard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    probe = velimtest::InstallTestClient();
    // Has to come before the LoadLibrary calls, so that they find the simulated libraries.
    velimtest::UseSimLibsFirst();
    HMODULE srl = LoadLibrary("LIBSRLMT.DLL");
    BindProc(srl, "simsrl_open_now", sim.openNow);
    BindProc(srl, "simsrl_opens_total", sim.opensTotal);
    BindProc(srl, "simsrl_fail_open", sim.failOpen);
    BindProc(srl, "simsrl_handler_count", sim.handlerCount);
    BindProc(srl, "simsrl_reset", sim.reset);
    BindProc(LoadLibrary("LIBGC.DLL"), "simgc_stops", sim.gcStops);
  }
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    // The table starts out null, so a control that was not bound stops the test here instead of
    // crashing in a call.
    ASSERT_NE(sim.reset, nullptr);
    ASSERT_NE(sim.gcStops, nullptr);
    sim.reset();
  }
  void TearDown() override { CSharedDeviceMgr::Shutdown(); }

  static CSharedDevice* Get(int kind, const char* name) {
    CSharedDevice* dev = nullptr;
    EXPECT_TRUE(CSharedDeviceMgr::GetDevice(kind, name, &dev));
    return dev;
  }

  static ClientProbe* probe;
  static BoardControl sim;
};
ClientProbe* SharedBoard::probe = nullptr;
BoardControl SharedBoard::sim{};

TEST_F(SharedBoard, TwoUsersOfOneChannelShareOneHandle) {
  CSharedDevice* media = Get(SHAREDDEV_Voice, "dxxxB1C1");
  CSharedDevice* trunk = Get(SHAREDDEV_Voice, "dxxxB1C1");
  ASSERT_EQ(media, trunk);
  EXPECT_FALSE(media->IsOpen()) << "opened only on the first use";
  int h1 = -1, h2 = -1;
  // Each GetHandle counts as one user, but only the first opens the channel. The first Close below
  // takes the users from 2 to 1, and the second closes the handle.
  ASSERT_TRUE(media->GetHandle(&h1));
  ASSERT_TRUE(trunk->GetHandle(&h2));
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(sim.opensTotal("dxxxB1C1"), 1);

  ASSERT_TRUE(media->Close());
  EXPECT_TRUE(trunk->IsOpen()) << "the other user keeps the handle";
  EXPECT_EQ(sim.openNow("dxxxB1C1"), 1);
  ASSERT_TRUE(trunk->Close());
  EXPECT_FALSE(trunk->IsOpen());
  EXPECT_EQ(sim.openNow("dxxxB1C1"), 0);
  EXPECT_TRUE(trunk->Close()) << "closing a closed device";
}

TEST_F(SharedBoard, KindsAreKeptApart) {
  CSharedDevice* voice = Get(SHAREDDEV_Voice, "dtiB1T1");
  CSharedDevice* gc = Get(SHAREDDEV_GlobalCall, "dtiB1T1");
  EXPECT_NE(voice, gc);
  // Starts as a pointer that is not null, and must not be followed, to show that a refused kind
  // sets the output to null.
  CSharedDevice* none = reinterpret_cast<CSharedDevice*>(1);
  EXPECT_FALSE(CSharedDeviceMgr::GetDevice(3, "dtiB1T1", &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("SharedDeviceMgr", 5));
}

TEST_F(SharedBoard, FailedOpenStaysClosedAndIsRetried) {
  sim.failOpen("dxxxB2C1", true);
  CSharedDevice* dev = Get(SHAREDDEV_Voice, "dxxxB2C1");
  int h = -1;
  EXPECT_FALSE(dev->GetHandle(&h));
  EXPECT_EQ(probe->lastNumber, FileToHelpIndex("SharedVoiceDevice", 1));
  EXPECT_FALSE(dev->IsOpen());
  // A failed open adds no user, so the successful retry brings the count to 1 and not 2.
  EXPECT_EQ(dev->Users(), 0);
  sim.failOpen("dxxxB2C1", false);
  EXPECT_TRUE(dev->GetHandle(&h));
  EXPECT_EQ(dev->Users(), 1);
}

TEST_F(SharedBoard, ClosingTheLastGlobalCallLineStopsTheLibrary) {
  // Taken as a baseline, because reset is bound from the other library and need not clear this
  // count.
  int stops = sim.gcStops();
  CSharedDevice* a = Get(SHAREDDEV_GlobalCall, ":N_dtiB1T1:P_isdn");
  CSharedDevice* b = Get(SHAREDDEV_GlobalCall, ":N_dtiB1T2:P_isdn");
  int h = -1;
  ASSERT_TRUE(a->GetHandle(&h));
  ASSERT_TRUE(b->GetHandle(&h));
  EXPECT_EQ(GlobalCallState().openLineDevs, 2);
  // One of the two lines is still open, so the library must keep running; only the Close that
  // brings openLineDevs to 0 stops it.
  ASSERT_TRUE(a->Close());
  EXPECT_EQ(sim.gcStops(), stops);
  ASSERT_TRUE(b->Close());
  EXPECT_EQ(sim.gcStops(), stops + 1);
  EXPECT_EQ(GlobalCallState().openLineDevs, 0);
}

TEST_F(SharedBoard, ConferenceDeviceRegistersTheBoardHandler) {
  // Set before the first GetHandle, because opening the device is what registers the handler with
  // the board; Close removes it again.
  CSharedDeviceMgr::SetCnfEventHandler(NoOpHandler);
  CSharedDevice* cnf = Get(SHAREDDEV_Cnf, "cnfB1");
  int h = -1;
  ASSERT_TRUE(cnf->GetHandle(&h));
  EXPECT_EQ(sim.handlerCount(h), 1);
  ASSERT_TRUE(cnf->Close());
  EXPECT_EQ(sim.handlerCount(h), 0);
  // The handler belongs to the manager and not to one device, so it is cleared for later tests.
  CSharedDeviceMgr::SetCnfEventHandler(nullptr);
}

TEST_F(SharedBoard, ShutdownClosesEverythingAndStartsAfresh) {
  CSharedDevice* dev = Get(SHAREDDEV_Voice, "dxxxB3C1");
  int h = -1;
  ASSERT_TRUE(dev->GetHandle(&h));
  // Makes two users without a matching Close, so a normal release would still leave the channel
  // open.
  ASSERT_TRUE(dev->GetHandle(&h));
  ASSERT_TRUE(CSharedDeviceMgr::Shutdown());
  EXPECT_EQ(sim.openNow("dxxxB3C1"), 0) << "closed whatever its users";
  // Asks the manager again, since the pointer from before the shutdown is not to be reused.
  CSharedDevice* again = Get(SHAREDDEV_Voice, "dxxxB3C1");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->IsOpen());
}

}  // namespace
