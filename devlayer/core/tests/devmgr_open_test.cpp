// Device manager: open, close, messages, the in-use probe and shutdown, with
// the tests' own technologies on media resources.
#include "devmgr_env.h"
#include "velim/layer.h"

using namespace mgrtest;

namespace {

// Media resources 0 to 3 belong to R4DxMedia, which has a fake class. Resource 4 belongs to
// SapiVR, for which the environment installs none, so opening it must fail.
class DevMgrOpen : public DevMgrEnv {
 protected:
  void SetUp() override {
    DevMgrEnv::SetUp();
    ASSERT_TRUE(WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 4}, {TECHTYPE_SapiVR, RESTYPE_Media, 1}}));
  }

  // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. A
  // failed open therefore comes back as null and the caller has to check it.
  CDev* OpenOne(int first, int last) {
    CDev* dev = nullptr;
    // Starts with the opposite of the expected answer, so a call that leaves it unwritten is
    // noticed.
    bool noneFree = true;
    EXPECT_TRUE(CDevMgr::Open(Range(RESTYPE_Media, first, last), &dev, &noneFree)) << LastText();
    EXPECT_FALSE(noneFree);
    return dev;
  }

  // Static, so that lambdas without a capture can call it as a wait condition.
  static bool InUse(int resIndex) {
    bool inUse = false;
    EXPECT_TRUE(CDevMgr::IsDeviceInUse(RESTYPE_Media, resIndex, &inUse));
    return inUse;
  }
};

TEST_F(DevMgrOpen, OpensFirstFreeResourceUntilNoneIsFree) {
  std::vector<CDev*> devs;
  for (int k = 0; k < 4; ++k) {
    CDev* dev = OpenOne(0, 3);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->GetResIndex(), k);
    // Equal to the resource index because R4DxMedia is the first media technology in the list and
    // starts at 0.
    EXPECT_EQ(dev->GetTechIndex(), k);
    EXPECT_TRUE(InUse(k));
    devs.push_back(dev);
  }
  // A non-null marker that is never followed; the call must replace it with null.
  CDev* dev = reinterpret_cast<CDev*>(1);
  bool noneFree = false;
  ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Media, 0, 3), &dev, &noneFree));
  EXPECT_TRUE(noneFree);
  EXPECT_EQ(dev, nullptr);
  CDev* found = nullptr;
  ASSERT_TRUE(CDevMgr::GetDevPtr(RESTYPE_Media, 2, &found));
  EXPECT_EQ(found, devs[2]);
  // Open returns before the device is Idle; the change arrives only while messages are pumped.
  EXPECT_TRUE(PumpUntil([&] { return devs[3]->GetState() == DEVSTATE_Idle; }));
  // Finding nothing free is an ordinary answer and must not have been reported as an error either.
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST_F(DevMgrOpen, EmptyRangeFindsNoneFree) {
  CDev* dev = nullptr;
  bool noneFree = false;
  // First index 3 lies past last index 2, so there is nothing to try, although all four resources
  // are free.
  ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Media, 3, 2), &dev, &noneFree));
  EXPECT_TRUE(noneFree);
  EXPECT_EQ(dev, nullptr);
}

TEST_F(DevMgrOpen, CloseGivesTheResourceBack) {
  CDev* dev = OpenOne(1, 1);
  ASSERT_NE(dev, nullptr);
  // The fake state table accepts Close only from Idle.
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  ASSERT_TRUE(CDevMgr::Close(*dev));
  // The close also finishes through messages. The live count reaching 0 means the device object is
  // destroyed, so dev must not be used from here on.
  ASSERT_TRUE(PumpUntil([] { return Counters().live == 0; }));
  EXPECT_FALSE(InUse(1));
  CDev* gone = nullptr;
  EXPECT_FALSE(CDevMgr::GetDevPtr(RESTYPE_Media, 1, &gone));
  EXPECT_EQ(LastError(), 44044);
  EXPECT_STREQ(probe_->lastText,
               "Velim Resource Manager error:CDevMgr::GetDevInfoPtr() RESTYPE_Media[1] has not been "
               "opened. You must open this Resource before attempting use it.");
  // A second open of the same index proves that the claim was released along with the device.
  CDev* again = OpenOne(1, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetResIndex(), 1);
}

TEST_F(DevMgrOpen, AResourceGivenBackBetweenHeldOnesIsTheNextOpened) {
  std::vector<CDev*> devs;
  for (int k = 0; k < 4; ++k) devs.push_back(OpenOne(0, 3));
  // Only the device about to be closed has to reach Idle; the others may still be opening.
  ASSERT_TRUE(PumpUntil([&] { return devs[2]->GetState() == DEVSTATE_Idle; }));
  ASSERT_TRUE(CDevMgr::Close(*devs[2]));
  ASSERT_TRUE(PumpUntil([] { return !InUse(2); }));
  // Resources 0, 1 and 3 are still held, so the search has to find the gap at 2.
  CDev* again = OpenOne(0, 3);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetResIndex(), 2);
  // A range that starts past the held ones skips none of its own.
  CDev* none = nullptr;
  bool noneFree = false;
  ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Media, 3, 3), &none, &noneFree));
  EXPECT_TRUE(noneFree);
}

TEST_F(DevMgrOpen, CloseOfADeviceTheManagerDidNotOpenCallsNothing) {
  // Lives on the stack and was never registered with the manager. The checks below show that Close
  // neither changed its state nor deleted it.
  FakeDxMedia stray;
  EXPECT_FALSE(CDevMgr::Close(stray));
  EXPECT_EQ(LastError(), 44044);
  EXPECT_EQ(stray.GetState(), DEVSTATE_Closed);
  EXPECT_EQ(Counters().live, 1);
}

TEST_F(DevMgrOpen, FailedOpensLeaveNoClaimAndNoDevice) {
  struct Case {
    const char* what;
    int resIndex;
    bool openFails;
    // An error of 0 in the table means that no particular number is expected.
    int error;
  };
  const Case cases[] = {
      {"technology without a class", 4, false, 44024},
      {"device refuses to open", 0, true, 0},
      {"resource index outside the profile", 9, false, 44020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters are shared by all fake devices, so the flag is set anew for each case, to false
    // as well.
    Counters().openFails = c.openFails;
    // Cleared so that the number left by the case before cannot satisfy the check.
    probe_->lastNumber = 0;
    CDev* dev = reinterpret_cast<CDev*>(1);
    bool noneFree = true;
    EXPECT_FALSE(CDevMgr::Open(Range(RESTYPE_Media, c.resIndex, c.resIndex), &dev, &noneFree));
    EXPECT_EQ(dev, nullptr);
    if (c.error) {
      EXPECT_EQ(LastError(), c.error) << LastText();
    }
    // A failed open could leave three traces: the claim on the resource, the device object and the
    // manager's entry. All three are checked.
    EXPECT_FALSE(InUse(c.resIndex));
    EXPECT_EQ(Counters().live, 0);
    CDev* none = nullptr;
    EXPECT_FALSE(CDevMgr::GetDevPtr(RESTYPE_Media, c.resIndex, &none));
  }
}

TEST_F(DevMgrOpen, MessagesReachTheOpenDevice) {
  ASSERT_NE(OpenOne(2, 2), nullptr);
  // Posted without waiting for Idle; the messages are delivered once pumping starts.
  ASSERT_TRUE(CDevMgr::PostResMsg(RESTYPE_Media, 2, 7, 42, 0));
  ASSERT_TRUE(CDevMgr::PostTechMsg(TECHTYPE_R4DxMedia, 2, 5, 9, 0));
  ASSERT_TRUE(PumpUntil([] { return !Counters().resMsgs.empty() && !Counters().techMsgs.empty(); }));
  EXPECT_EQ(Counters().resMsgs[0], (std::pair<int, WPARAM>{7, 42}));
  EXPECT_EQ(Counters().techMsgs[0], (std::pair<int, WPARAM>{5, 9}));
  // Resource 3 exists but is not open. Technology index 4 below is past the last of the four
  // devices, so it fails earlier, with a different error.
  EXPECT_FALSE(CDevMgr::PostResMsg(RESTYPE_Media, 3, 1, 0, 0));
  EXPECT_EQ(LastError(), 44044);
  EXPECT_FALSE(CDevMgr::PostTechMsg(TECHTYPE_R4DxMedia, 4, 1, 0, 0));
  EXPECT_EQ(LastError(), 44022);
}

TEST_F(DevMgrOpen, ProfileReadersByTechnologyAndResource) {
  // Written by technology index and read back by resource index, which both are 2 here. No device
  // needs to be open for this.
  ASSERT_TRUE(CDevMgr::SetDevIntTech(TECHTYPE_R4DxMedia, 2, REGID_BoardIndex, 17));
  int value = 0;
  ASSERT_TRUE(CDevMgr::GetDevIntRes(RESTYPE_Media, 2, REGID_BoardIndex, &value));
  EXPECT_EQ(value, 17);
  bool exists = false;
  ASSERT_TRUE(CDevMgr::DevResIdExists(RESTYPE_Media, 2, REGID_BoardIndex, &exists));
  EXPECT_TRUE(exists);
  ASSERT_TRUE(CDevMgr::IdExistsTech(TECHTYPE_R4DxMedia, 1, REGID_BoardIndex, &exists));
  EXPECT_FALSE(exists);
  // Set to something other than 0 to show that a failing read clears the output.
  value = 5;
  EXPECT_FALSE(CDevMgr::GetDevIntRes(RESTYPE_Media, 8, REGID_BoardIndex, &value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(LastError(), 44020);
}

TEST_F(DevMgrOpen, ShutdownDeletesOpenDevicesAndFreesTheirResources) {
  CDev* a = OpenOne(0, 3);
  CDev* b = OpenOne(0, 3);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(PumpUntil([&] { return a->GetState() == DEVSTATE_Idle && b->GetState() == DEVSTATE_Idle; }));
  // Deletes the devices without a Close command, so a and b are invalid afterwards.
  ASSERT_TRUE(CDevMgr::ShutdownHACK());
  EXPECT_EQ(Counters().live, 0);
  EXPECT_TRUE(CDevMgr::ShutdownHACK());  // nothing left: only the flags
  EXPECT_FALSE(InUse(0));
  EXPECT_FALSE(InUse(1));
  // The devices are gone while messages for them may still be queued; dispatching those must
  // neither reach freed objects nor create new ones.
  DrainMessages();  // late messages find no device
  EXPECT_EQ(Counters().live, 0);
}

TEST_F(DevMgrOpen, LastReleaseOfTheLayerShutsTheManagerDown) {
  ASSERT_GE(Orvel_AddRef(), 1);
  CDev* dev = OpenOne(0, 0);
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(Counters().live, 1);
  // The count returning to 0 shuts the manager down inside this call, with no pumping needed, and
  // dev is deleted along with it.
  EXPECT_EQ(Orvel_RelRef(), 0);
  EXPECT_EQ(Counters().live, 0);
}

TEST_F(DevMgrOpen, PerSystemSection) {
  // Enter and leave are called as a pair, so the section is not left held for later tests.
  EXPECT_TRUE(CDevMgr::EnterPerSystem());
  EXPECT_TRUE(CDevMgr::LeaverPerSystem());
}

TEST(DevIdToDev, FirstRegistrationOfAnIdWins) {
  // Made-up addresses will do, because the test only compares them and never follows them.
  auto* a = reinterpret_cast<CDev*>(0x10);
  auto* b = reinterpret_cast<CDev*>(0x20);
  EXPECT_TRUE(CDevIdToDev::RegisterDev(77, a));
  // The second registration reports success although the entry of a is kept, so the return value
  // does not tell which device holds the id.
  EXPECT_TRUE(CDevIdToDev::RegisterDev(77, b));
  EXPECT_EQ(CDevIdToDev::Find(77), a);
  EXPECT_TRUE(CDevIdToDev::UnregisterDev(77));
  // Removing an id that is no longer registered also succeeds, so a repeated unregister does no
  // harm.
  EXPECT_TRUE(CDevIdToDev::UnregisterDev(77));
  EXPECT_EQ(CDevIdToDev::Find(77), nullptr);
}

}  // namespace
