// Device base: parameters by REGID from the profile and from the technology,
// listening with the routing information, the freeze list.
#include <thread>

#include "dev_support.h"

using namespace devtest;

namespace {

// Checks how parameters named by a REGID are read and set, how one device listens to another, and
// how freezes block that. A value found in the profile is answered at once. Other requests go to
// the technology, where an operation may stay pending until a Complete call or a posted message
// ends it, and a second one is refused meanwhile. The fixtures fill the profile before a device is
// opened, and the tests then compare return values, pending flags and LastError with what the fake
// device recorded.
class DevParams : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_DevCount, 42));
    ASSERT_TRUE(profile.SetDevBool(TECHTYPE_SimMedia, 0, REGID_Devs, true));
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_SimMedia, 0, REGID_Techs, "hello"));
  }
};

TEST_F(DevParams, ProfileValuesAnswerWithoutTheTechnologyEvenDuringACommand) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  // An open command blocks technology operations, so the answers below can come only from the
  // profile.
  ASSERT_TRUE(dev->OnCommandEntry(COMMAND_Play));
  bool pending = true;
  int value = 0;
  ASSERT_TRUE(dev->GetInt(REGID_DevCount, &value, &pending));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(pending);
  const int one[] = {3};
  bool flag = false;
  ASSERT_TRUE(dev->GetBool(REGID_Devs, one, 1, &flag, &pending));  // indexes do not matter
  EXPECT_TRUE(flag);
  // The size includes the terminator: "hello" takes 5 + 1 = 6 bytes and just fits. With 5 the call
  // fails instead of cutting the value.
  char text[6];
  int length = 0;
  ASSERT_TRUE(dev->GetStr(REGID_Techs, text, sizeof text, &length, &pending));  // exact fit
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(length, 6);
  EXPECT_FALSE(dev->GetStr(REGID_Techs, text, 5, &length, &pending));
  EXPECT_EQ(LastError(), 42090);
  EXPECT_NE(LastText().find("The value for Techs in the Velim Profile is too large. Less than 5 "
                            "bytes are expected."),
            std::string::npos);
  EXPECT_TRUE(dev->techGets.empty());
  // With an index the same REGID is a technology operation, refused in a command.
  EXPECT_FALSE(dev->GetInt(REGID_DevCount, one, 1, &value, &pending));
  EXPECT_EQ(LastError(), 42008);
  ASSERT_TRUE(dev->OnCommandExit(true));
  ASSERT_TRUE(dev->SetState(DEVSTATE_Idle, true, __FILE__, __LINE__));
  ASSERT_TRUE(dev->GetInt(REGID_DevCount, one, 1, &value, &pending));
  // The profile holds 42 for this REGID, so 1003 shows that the technology answered.
  EXPECT_EQ(value, 1003);
  EXPECT_FALSE(pending);
  EXPECT_EQ(dev->techGets.size(), 1u);
}

TEST_F(DevParams, AsynchronousGetsDeliverIntoTheCallersBuffer) {
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0);
  ASSERT_NE(dev, nullptr);
  bool pending = false;
  // Both variables must outlive the call: the result is written through their addresses only at
  // completion.
  char text[8] = {};
  int length = 0;
  ASSERT_TRUE(dev->GetStr(REGID_DriverVersionString, text, sizeof text, &length, &pending));
  ASSERT_TRUE(pending);
  EXPECT_TRUE(dev->InAsyncOperation());
  // A device has room for one pending operation, so the set is refused while the get still waits.
  EXPECT_FALSE(dev->SetInt(REGID_DriverVersionString, 1, &pending));
  EXPECT_EQ(LastError(), 42007);
  // The text has 13 characters for a buffer of 8, so 7 and the terminator are kept. The length is
  // that of the whole text, 13 + 1 = 14, from which the caller can tell that it was cut.
  ASSERT_TRUE(dev->CompleteStr(true, "a longer text"));
  EXPECT_STREQ(text, "a longe");
  EXPECT_EQ(length, 14);
  ASSERT_EQ(monitor.completions, std::vector<bool>{true});
  // Binary data longer than the buffer is cut to it.
  unsigned char bin[4] = {};
  ASSERT_TRUE(dev->GetBin(REGID_DriverVersionString, bin, sizeof bin, &length, &pending));
  const unsigned char data[6] = {1, 2, 3, 4, 5, 6};
  // Six bytes arrive for a buffer of four, so 1 to 4 are copied. Unlike with strings, the length
  // is the copied count, 4, and does not show that anything was dropped.
  ASSERT_TRUE(dev->CompleteBin(true, data, sizeof data));
  EXPECT_EQ(bin[3], 4);
  EXPECT_EQ(length, 4);
  // A completion of the wrong kind is a warning and completes with false.
  ASSERT_TRUE(dev->GetBin(REGID_DriverVersionString, bin, sizeof bin, &length, &pending));
  // An integer answers a binary get. The call itself succeeds and the operation ends, but the
  // client is told false although the technology said true.
  ASSERT_TRUE(dev->CompleteInt(true, 5));
  EXPECT_EQ(LastError(), 42102);
  EXPECT_EQ(monitor.completions.back(), false);
}

TEST_F(DevParams, OperationContractsAreChecked) {
  FakeBehaviour b;
  b.forgetCompletion = true;
  FakeDev* dev = OpenIdle(TECHTYPE_SimMedia, 0, b);
  ASSERT_NE(dev, nullptr);
  bool pending = true;
  // The set comes back without a completion. The base turns this into a failure with pending
  // false, so that the caller does not wait for a completion.
  EXPECT_FALSE(dev->SetInt(REGID_DriverVersionString, 1, &pending));
  EXPECT_EQ(LastError(), 42011);
  EXPECT_FALSE(pending);
  dev->behaviour.forgetCompletion = false;
  EXPECT_TRUE(dev->SetBool(REGID_DriverVersionString, true, &pending));  // not left busy
  EXPECT_FALSE(pending);
  // The base refuses what the technology does not handle, naming the REGID.
  bool flag = false;
  // Support depends on the kind of operation as well as on the REGID: setting a bool has just
  // worked, while getting one is refused.
  EXPECT_FALSE(dev->GetBool(REGID_DriverVersionString, &flag, &pending));
  EXPECT_EQ(LastError(), 42021);
  EXPECT_NE(LastText().find("RegId not support REGID_DriverVersionString (getbool)"), std::string::npos);
  EXPECT_FALSE(dev->SetBin(REGID_DriverVersionString, "x", 1, &pending));
  EXPECT_EQ(LastError(), 42020);
}

// Gives four SimMedia, four SimTrunk and eight R4DxMedia devices free listening on the SC bus.
// Tests that need other routing overwrite entries before they open the device.
class DevListen : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    for (int i = 0; i < 4; ++i) {
      SetListen(TECHTYPE_SimMedia, i, LISTENTYPE_Free, LISTENBUSTYPE_SC);
      SetListen(TECHTYPE_SimTrunk, i, LISTENTYPE_Free, LISTENBUSTYPE_SC);
    }
    for (int i = 0; i < 8; ++i) SetListen(TECHTYPE_R4DxMedia, i, LISTENTYPE_Free, LISTENBUSTYPE_SC);
  }
  void SetListen(TECHTYPE tech, int i, LISTENTYPE type, LISTENBUSTYPE bus) {
    // A failed ASSERT leaves only this helper. The loops in SetUp go on, but the test is marked as
    // failed.
    ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenType, type));
    ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenBusType, bus));
    ASSERT_TRUE(profile.SetDevBool(tech, i, REGID_UnlistenIsSupported, true));
  }
};

TEST_F(DevListen, ListenUnlistenAndRepeatedListen) {
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 0);
  FakeDev* trunk = OpenIdle(TECHTYPE_SimTrunk, 2);
  ASSERT_TRUE(media && trunk);
  bool pending = true, flag = false;
  ASSERT_TRUE(media->ListenIsSupported(&flag));
  EXPECT_TRUE(flag);
  int count = 0;
  ASSERT_TRUE(media->CanListenToTechTypeCount(&count));
  // Matches the three technologies that SetUp gives listen entries, so it has to change together
  // with them.
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimTrunk, 2, &pending));
  EXPECT_FALSE(pending);
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  ASSERT_TRUE(media->GetListenedTo(&tech, &index));
  EXPECT_EQ(tech, TECHTYPE_SimTrunk);
  EXPECT_EQ(index, 2);
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimTrunk, 2, &pending));
  EXPECT_EQ(media->listens.size(), 1u);  // nothing called the second time
  // Another device asks this one to stop listening to it.
  ASSERT_TRUE(CDev::SendDevCmd(TECHTYPE_SimMedia, 0, DEVCMD_UnListen, TECHTYPE_SimTrunk, 1, 0));
  EXPECT_EQ(media->unlistens, 0);  // not the device listened to
  ASSERT_TRUE(CDev::SendDevCmd(TECHTYPE_SimMedia, 0, DEVCMD_UnListen, TECHTYPE_SimTrunk, 2, 0));
  EXPECT_EQ(media->unlistens, 1);
  ASSERT_TRUE(media->IsListening(&flag));
  EXPECT_FALSE(flag);
  // Without a target GetListenedTo fails, whereas IsListening succeeds and answers false.
  EXPECT_FALSE(media->GetListenedTo(&tech, &index));
  EXPECT_EQ(LastError(), 42057);
}

TEST_F(DevListen, AsynchronousListenCompletesThroughThePostedMessage) {
  FakeBehaviour b;
  b.listenAsync = true;
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 1, b);
  FakeDev* trunk = OpenIdle(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(media && trunk);
  bool pending = false, listening = true;
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimTrunk, 0, &pending));
  EXPECT_TRUE(pending);
  // A pending listen does not count yet; the answer turns true only once the completion has been
  // handled.
  ASSERT_TRUE(media->IsListening(&listening));
  EXPECT_FALSE(listening);
  // Posting to the hidden window carries the completion from the worker to the owner thread, which
  // handles it while pumping.
  std::thread([&] { media->PostToHiddenWindow(kMsgOperationCompleteListen, 0, 1); }).join();
  ASSERT_TRUE(PumpUntil([&] { return !monitor.completions.empty(); }));
  ASSERT_TRUE(media->IsListening(&listening));
  EXPECT_TRUE(listening);
}

TEST_F(DevListen, RestrictionLimitsTheTargetsAndFailuresStartNothing) {
  // Type and index together limit SimMedia 0 to SimTrunk 1.
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_RestrictListenTrunkTechType,
                                TECHTYPE_SimTrunk));
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 0, REGID_RestrictListenTrunkTechIndex, 1));
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 0);
  FakeDev* trunk2 = OpenIdle(TECHTYPE_SimTrunk, 2);
  // Both trunks are open, so the refusal of trunk 2 can come only from the restriction.
  FakeDev* trunk1 = OpenIdle(TECHTYPE_SimTrunk, 1);
  ASSERT_TRUE(media && trunk1 && trunk2);
  bool pending = false;
  EXPECT_FALSE(media->ListenTo(TECHTYPE_SimTrunk, 2, &pending));
  EXPECT_EQ(LastError(), 42054);
  EXPECT_NE(LastText().find("Device SimMedia 0 is incompatible with device SimTrunk 2."),
            std::string::npos);
  EXPECT_TRUE(media->listens.empty());
  EXPECT_FALSE(media->ListenTo(TECHTYPE_SimTrunk, 3, &pending));  // not open
  // The refused calls left nothing pending, so the permitted target is accepted straight away.
  EXPECT_TRUE(media->ListenTo(TECHTYPE_SimTrunk, 1, &pending));
}

TEST_F(DevListen, FixedListenDeviceListensFromTheStart) {
  // Replaces the free entry from SetUp for this one index; the two entries below name its fixed
  // partner.
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 3, REGID_ListenType, LISTENTYPE_Fixed));
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 3, REGID_FixedListenTechType,
                                TECHTYPE_SimTrunk));
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 3, REGID_FixedListenTechIndex, 3));
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 3);
  ASSERT_NE(media, nullptr);
  bool flag = false;
  ASSERT_TRUE(media->UnlistenIsSupported(&flag));
  // ListenTo was never called and SimTrunk 3 is not open, so the answer rests on the profile
  // entries alone.
  ASSERT_TRUE(media->IsListening(&flag));
  EXPECT_TRUE(flag);
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = -1;
  ASSERT_TRUE(media->GetListenedTo(&tech, &index));
  EXPECT_EQ(tech, TECHTYPE_SimTrunk);
  EXPECT_EQ(index, 3);
}

TEST_F(DevListen, FrozenDeviceRefusesListenAndTheListHoldsTwenty) {
  FakeDev* media = OpenIdle(TECHTYPE_SimMedia, 0);
  FakeDev* trunk = OpenIdle(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(media && trunk);
  // Freezes are counted for each freezing device: two calls give cnt=2 in the message below and
  // take two Unfreeze calls to undo.
  ASSERT_TRUE(media->Freeze(*trunk));
  ASSERT_TRUE(media->Freeze(*trunk));
  bool frozen = false, pending = false;
  ASSERT_TRUE(media->IsFrozenBy(*trunk, &frozen));
  EXPECT_TRUE(frozen);
  EXPECT_FALSE(media->ListenTo(TECHTYPE_SimTrunk, 0, &pending));
  EXPECT_EQ(LastError(), 42052);
  EXPECT_NE(LastText().find("This resource, Media0, is being used by the following resources: "
                            "SimTrunk0(cnt=2). This resource cannot ListenTo"),
            std::string::npos);
  // A freeze holds the listening as it is, so it can be neither made nor dropped.
  EXPECT_FALSE(media->Unlisten(&pending));
  EXPECT_EQ(LastError(), 42055);
  ASSERT_TRUE(media->Unfreeze(*trunk));
  ASSERT_TRUE(media->Unfreeze(*trunk));
  // A device whose count is used up gives 42088, while one that never got into the list gives
  // 42087 further down.
  EXPECT_FALSE(media->Unfreeze(*trunk));
  EXPECT_EQ(LastError(), 42088);
  ASSERT_TRUE(media->IsFrozen(&frozen));
  EXPECT_FALSE(frozen);
  // Twenty distinct devices fill the list; a twenty-first is refused.
  std::vector<std::unique_ptr<FakeDev>> others;
  // One device more than the list holds, with type numbers 9000 to 9020. They are never opened, so
  // freezing does not need an open partner.
  for (int i = 0; i < 21; ++i)
    others.push_back(std::make_unique<FakeDev>(static_cast<TECHTYPE>(9000 + i), RESTYPE_Media));
  // All twenty fit although the trunk was in the list before, so a released place can be used
  // again.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(media->Freeze(*others[i]));
  EXPECT_FALSE(media->Freeze(*others[20]));
  EXPECT_EQ(LastError(), 42085);
  EXPECT_FALSE(media->Unfreeze(*others[20]));
  EXPECT_EQ(LastError(), 42087);
  // Forty bytes cannot hold twenty descriptions, and the call fails instead of giving a shortened
  // list.
  char small[40];
  EXPECT_FALSE(media->DescribeFreezeList(small, sizeof small));
  EXPECT_EQ(LastError(), 42089);
  // All entries have to go, because a single one left would still make ListenTo fail.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(media->ClearFreeze(*others[i]));
  ASSERT_TRUE(media->ListenTo(TECHTYPE_SimTrunk, 0, &pending));
}

TEST_F(DevListen, QueriesOfADeviceNotOpen) {
  FakeDev dev(TECHTYPE_SimMedia, RESTYPE_Media);
  bool flag = false;
  int count = 0, a[1], b[1];
  TECHTYPE tech, techs[4];
  // The error tells which query was refused, except that IsListening and GetListenedTo share
  // 42056.
  struct Case {
    std::function<bool()> call;
    int error;
  } cases[] = {
      {[&] { return dev.IsListening(&flag); }, 42056},
      {[&] { return dev.GetListenedTo(&tech, &count); }, 42056},
      {[&] { return dev.ListenIsSupported(&flag); }, 42058},
      {[&] { return dev.UnlistenIsSupported(&flag); }, 42059},
      {[&] { return dev.CanListenToTechTypeCount(&count); }, 42060},
      {[&] { return dev.CanListenToTechTypes(techs); }, 42061},
      {[&] { return dev.CanListenToTechIndexRangeCount(TECHTYPE_SimTrunk, &count); }, 42062},
      {[&] { return dev.CanListenToTechIndexRanges(TECHTYPE_SimTrunk, a, b); }, 42063},
      {[&] { return dev.ListenTo(TECHTYPE_SimTrunk, 0, &flag); }, 42050},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(c.call());
    EXPECT_EQ(LastError(), c.error);
  }
}

}  // namespace
