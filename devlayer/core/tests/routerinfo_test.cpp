// Routing information: listen entries, technology groups, compatibility,
// restriction and can-listen-to pairs, SC-bus transmit slots.
#include <memory>

#include "dev_support.h"

using namespace devtest;

namespace {

// Checks what a CRouterInfo answers about the devices that a given device can listen to. The
// fixture describes four technologies in the manager and writes a free SC-bus listen entry for
// each of their devices. A test then changes single entries, opens an info object and compares its
// technology list and index ranges. The groups behind these answers outlast a single info object,
// so a test writes its entries before the first OpenFor or calls ResetRouterGroups in between.
struct Range {
  int first, last;
  bool operator==(const Range&) const = default;
};

class RouterInfo : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    manager.techs.clear();
    manager.techs[TECHTYPE_SimMedia] = {RESTYPE_Media, 0, 4};
    manager.techs[TECHTYPE_R4DxMedia] = {RESTYPE_Media, 4, 8};
    manager.techs[TECHTYPE_SimTrunk] = {RESTYPE_Trunk, 0, 4};
    manager.techs[TECHTYPE_SapiTTS] = {RESTYPE_TTS, 0, 2};
    // The third value of each tuple is the device count: SimMedia and SimTrunk get entries 0 to 3,
    // R4DxMedia 0 to 7 and SapiTTS 0 to 1. The full ranges expected in the tests come from these
    // counts.
    for (auto& [tech, info] : manager.techs)
      for (int i = 0; i < std::get<2>(info); ++i) Listen(tech, i, LISTENTYPE_Free, LISTENBUSTYPE_SC);
  }

  void Listen(TECHTYPE tech, int i, LISTENTYPE type, LISTENBUSTYPE bus) {
    ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenType, type));
    ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenBusType, bus));
  }
  // The index is stored under the id that directly follows techId, so this works only for ids that
  // are declared as such neighbours.
  void Pair(TECHTYPE tech, int i, REGID techId, TECHTYPE target, int index) {
    ASSERT_TRUE(profile.SetDevInt(tech, i, techId, target));
    ASSERT_TRUE(profile.SetDevInt(tech, i, static_cast<REGID>(techId + 1), index));
  }

  std::unique_ptr<CRouterInfo> OpenFor(TECHTYPE tech, int index) {
    CRouterInfo* info = nullptr;
    TRouterInfoFactory<CScBusRouterInfo> factory;
    if (!factory.NewRouterInfo(&info)) return nullptr;
    // Ownership is taken before Open, so a refused Open frees the object too. The caller gets null
    // and finds the reason in LastError.
    std::unique_ptr<CRouterInfo> owned(info);
    if (!owned->Open(tech, index)) return nullptr;
    return owned;
  }

  // The first call gives the size of the buffer that the second one fills. The second call is told
  // no length, so the object must not change in between.
  static std::vector<TECHTYPE> Techs(CRouterInfo& info) {
    int count = -1;
    EXPECT_TRUE(info.CanListenToTechTypeCount(&count));
    std::vector<TECHTYPE> techs(count);
    EXPECT_TRUE(info.CanListenToTechTypes(techs.data()));
    return techs;
  }

  static std::vector<Range> Ranges(CRouterInfo& info, TECHTYPE tech) {
    int count = -1;
    EXPECT_TRUE(info.CanListenToTechIndexRangeCount(tech, &count));
    std::vector<int> firsts(count), lasts(count);
    EXPECT_TRUE(info.CanListenToTechIndexRanges(tech, firsts.data(), lasts.data()));
    std::vector<Range> ranges;
    // Entry i of both arrays belongs together, and both ends are inclusive: {0, 3} means four
    // devices.
    for (int i = 0; i < count; ++i) ranges.push_back({firsts[i], lasts[i]});
    return ranges;
  }
};

TEST_F(RouterInfo, DevicesThatRouteAlikeFormOneGroup) {
  auto info = OpenFor(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(info);
  EXPECT_EQ(Ranges(*info, TECHTYPE_SimMedia), (std::vector<Range>{{0, 3}}));
  EXPECT_EQ(Techs(*info), (std::vector<TECHTYPE>{TECHTYPE_SimTrunk, TECHTYPE_SimMedia,
                                                 TECHTYPE_R4DxMedia, TECHTYPE_SapiTTS}));
}

TEST_F(RouterInfo, ADeviceOfAnotherBusSplitsTheRun) {
  // A group is a run of neighbours with equal entries. Device 2 ends the run 0 to 1 and stands
  // alone, and device 3 starts a new group although its entry equals that of 0 and 1.
  Listen(TECHTYPE_SimMedia, 2, LISTENTYPE_Free, LISTENBUSTYPE_None);
  auto info = OpenFor(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(info);
  // Bus None is compatible with SC, so all three groups count.
  EXPECT_EQ(Ranges(*info, TECHTYPE_SimMedia), (std::vector<Range>{{0, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(Techs(*info).size(), 4u);  // SimMedia still listed once
}

TEST_F(RouterInfo, CompatibilityOfListenAndBusTypes) {
  // In these rows a group matches when both listen types are Free and the buses are equal or one
  // of them is None. An Undefined bus, or a listen type other than Free on either side, rules it
  // out.
  struct Case {
    LISTENTYPE deviceType;
    LISTENBUSTYPE deviceBus;
    LISTENTYPE groupType;
    LISTENBUSTYPE groupBus;
    bool compatible;
  } cases[] = {
      {LISTENTYPE_Free, LISTENBUSTYPE_SC, LISTENTYPE_Free, LISTENBUSTYPE_SC, true},
      {LISTENTYPE_Free, LISTENBUSTYPE_SC, LISTENTYPE_Free, LISTENBUSTYPE_None, true},
      {LISTENTYPE_Free, LISTENBUSTYPE_None, LISTENTYPE_Free, LISTENBUSTYPE_SC, true},
      {LISTENTYPE_Free, LISTENBUSTYPE_SC, LISTENTYPE_Fixed, LISTENBUSTYPE_SC, false},
      {LISTENTYPE_Free, LISTENBUSTYPE_SC, LISTENTYPE_Free, LISTENBUSTYPE_Undefined, false},
      {LISTENTYPE_None, LISTENBUSTYPE_SC, LISTENTYPE_Free, LISTENBUSTYPE_SC, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deviceType << "/" << c.deviceBus << " vs " << c.groupType
                                    << "/" << c.groupBus);
    // Groups built for the previous case would otherwise stay in use and hide the new SapiTTS
    // entries.
    ResetRouterGroups();
    Listen(TECHTYPE_SimTrunk, 0, c.deviceType, c.deviceBus);
    // Both SapiTTS devices get the same entry and form one group, so the result is either one
    // range or none.
    for (int i = 0; i < 2; ++i) Listen(TECHTYPE_SapiTTS, i, c.groupType, c.groupBus);
    auto info = OpenFor(TECHTYPE_SimTrunk, 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(Ranges(*info, TECHTYPE_SapiTTS).size(), c.compatible ? 1u : 0u);
    bool supported = false;
    ASSERT_TRUE(info->ListenIsSupported(&supported));
    // Support follows the device's own listen type and not the match: the Fixed group row gives no
    // range, yet listening is supported.
    EXPECT_EQ(supported, c.deviceType != LISTENTYPE_None);
  }
}

TEST_F(RouterInfo, FixedDeviceGetsItsTargetIndexOnce) {
  Listen(TECHTYPE_SimTrunk, 1, LISTENTYPE_Fixed, LISTENBUSTYPE_SC);
  Pair(TECHTYPE_SimTrunk, 1, REGID_FixedListenTechType, TECHTYPE_R4DxMedia, 5);
  // Splits R4DxMedia into 0 to 2, 3 and 4 to 7. A fixed device reports its target index for each
  // group of the target technology, even for one that does not contain it, so {5, 5} comes three
  // times while the technology is listed once.
  Listen(TECHTYPE_R4DxMedia, 3, LISTENTYPE_Free, LISTENBUSTYPE_None);  // two more groups of 2002
  auto info = OpenFor(TECHTYPE_SimTrunk, 1);
  ASSERT_TRUE(info);
  bool fixed = false;
  ASSERT_TRUE(info->IsFixedListen(&fixed));
  EXPECT_TRUE(fixed);
  EXPECT_EQ(Techs(*info), std::vector<TECHTYPE>{TECHTYPE_R4DxMedia});
  EXPECT_EQ(Ranges(*info, TECHTYPE_R4DxMedia), (std::vector<Range>{{5, 5}, {5, 5}, {5, 5}}));
  EXPECT_TRUE(Ranges(*info, TECHTYPE_SimMedia).empty());
}

TEST_F(RouterInfo, RestrictionNarrowsRangesButNotTheTechnologyList) {
  // The restriction acts on media technologies only. SimMedia loses its range, R4DxMedia shrinks
  // from 0 to 7 down to 7 alone, and SimTrunk keeps its four devices.
  Pair(TECHTYPE_SimTrunk, 0, REGID_RestrictListenMediaTechType, TECHTYPE_R4DxMedia, 7);
  auto info = OpenFor(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(info);
  EXPECT_TRUE(Ranges(*info, TECHTYPE_SimMedia).empty());
  EXPECT_EQ(Ranges(*info, TECHTYPE_R4DxMedia), (std::vector<Range>{{7, 7}}));
  EXPECT_EQ(Ranges(*info, TECHTYPE_SimTrunk), (std::vector<Range>{{0, 3}}));  // other resource type
  // SimMedia is still listed although it has no range left, so a caller must cope with a listed
  // technology that gives zero ranges.
  EXPECT_EQ(Techs(*info).size(), 4u);
}

TEST_F(RouterInfo, CanListenToPairAddsTechnologyAndOneRange) {
  // The pair is added to what the groups already give, without a check for duplicates: SapiTTS
  // appears twice in the list, and device 0 lies in both of its ranges.
  Pair(TECHTYPE_SimTrunk, 0, REGID_CanListenToTtsTechType, TECHTYPE_SapiTTS, 0);
  auto info = OpenFor(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(info);
  EXPECT_EQ(Techs(*info), (std::vector<TECHTYPE>{TECHTYPE_SimTrunk, TECHTYPE_SimMedia,
                                                 TECHTYPE_R4DxMedia, TECHTYPE_SapiTTS,
                                                 TECHTYPE_SapiTTS}));
  EXPECT_EQ(Ranges(*info, TECHTYPE_SapiTTS), (std::vector<Range>{{0, 1}, {0, 0}}));
}

TEST_F(RouterInfo, DisabledRestrictionsIgnoreBothKindsOfPairs) {
  Pair(TECHTYPE_SimTrunk, 0, REGID_RestrictListenMediaTechType, TECHTYPE_R4DxMedia, 7);
  Pair(TECHTYPE_SimTrunk, 0, REGID_CanListenToTtsTechType, TECHTYPE_SapiTTS, 0);
  // With this flag on the device, R4DxMedia gets its full range back and the list has four entries
  // instead of the five that the can-listen-to pair would make.
  ASSERT_TRUE(profile.SetDevBool(TECHTYPE_SimTrunk, 0, REGID_RoutingRestrictionsDisabled, true));
  auto info = OpenFor(TECHTYPE_SimTrunk, 0);
  ASSERT_TRUE(info);
  EXPECT_EQ(Ranges(*info, TECHTYPE_R4DxMedia), (std::vector<Range>{{0, 7}}));
  EXPECT_EQ(Techs(*info).size(), 4u);
}

TEST_F(RouterInfo, OpenFailures) {
  Listen(TECHTYPE_SimTrunk, 2, LISTENTYPE_Fixed, LISTENBUSTYPE_SC);
  Pair(TECHTYPE_SimTrunk, 2, REGID_FixedListenTechType, TECHTYPE_R4DxMedia, 5);
  // A fixed target alone opens, as an earlier test shows; with a restriction added to the same
  // device, Open is refused.
  Pair(TECHTYPE_SimTrunk, 2, REGID_RestrictListenMediaTechType, TECHTYPE_R4DxMedia, 7);
  EXPECT_FALSE(OpenFor(TECHTYPE_SimTrunk, 2));
  EXPECT_EQ(LastError(), 110001);
  // This object is not open yet, so each query and Close fail with a number of their own. Once it
  // is open, a second Open is refused as well.
  CScBusRouterInfo info;
  int count = 0;
  bool flag = false;
  EXPECT_FALSE(info.CanListenToTechTypeCount(&count));
  EXPECT_EQ(LastError(), 110014);
  EXPECT_FALSE(info.IsFixedListen(&flag));
  EXPECT_EQ(LastError(), 110013);
  EXPECT_FALSE(info.Close());
  EXPECT_EQ(LastError(), 110008);
  ASSERT_TRUE(info.Open(TECHTYPE_SimTrunk, 0));
  EXPECT_FALSE(info.Open(TECHTYPE_SimTrunk, 0));
  EXPECT_EQ(LastError(), 110007);
  EXPECT_TRUE(info.Close());
}

TEST_F(RouterInfo, FailedGroupBuildFailsEveryLaterOpen) {
  manager.techs[TECHTYPE_R4DxMedia] = {RESTYPE_Media, 4, 300};  // 300 single-device groups
  // Neighbours alternate between None and SC, so no two of them join into a run, and 300 groups
  // exceed the 256 named in the error text.
  for (int i = 0; i < 300; ++i)
    Listen(TECHTYPE_R4DxMedia, i, LISTENTYPE_Free, i % 2 ? LISTENBUSTYPE_SC : LISTENBUSTYPE_None);
  EXPECT_FALSE(OpenFor(TECHTYPE_SimTrunk, 0));
  EXPECT_EQ(LastError(), 110003);
  EXPECT_NE(LastText().find("Not enough memory to allocate 256 tech groups"), std::string::npos);
  // The failure is remembered: another device does not start a new build with error 110003 but
  // gets 110004.
  EXPECT_FALSE(OpenFor(TECHTYPE_SimTrunk, 1));
  EXPECT_EQ(LastError(), 110004);
  EXPECT_NE(LastText().find("Router info initializiation failed."), std::string::npos);
}

TEST_F(RouterInfo, ProxyClientUsesItsServersEntries) {
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SapiTTS, 1, REGID_ProxyServerTechType, TECHTYPE_SimMedia));
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SapiTTS, 1, REGID_ProxyServerTechIndex, 2));
  // The fixture gave SapiTTS 1 an SC entry of its own, so reading bus None below shows that the
  // entry of its server, SimMedia 2, was used.
  Listen(TECHTYPE_SimMedia, 2, LISTENTYPE_Free, LISTENBUSTYPE_None);
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SimMedia, 2, REGID_ScBusTransmitSlot, 17));
  LISTENBUSTYPE bus = LISTENBUSTYPE_Undefined;
  LISTENTYPE type = LISTENTYPE_None;
  TECHTYPE proxy = TECHTYPE_Undefined;
  ASSERT_TRUE(CRouterInfo::GetDevListenType(TECHTYPE_SapiTTS, 1, &bus, &type, &proxy));
  EXPECT_EQ(bus, LISTENBUSTYPE_None);
  EXPECT_EQ(type, LISTENTYPE_Free);
  EXPECT_EQ(proxy, TECHTYPE_SimMedia);
  // The type and proxy outputs may be null. Device 0 has no server, so its own SC entry counts.
  ASSERT_TRUE(CRouterInfo::GetDevListenType(TECHTYPE_SapiTTS, 0, &bus, nullptr, nullptr));
  EXPECT_EQ(bus, LISTENBUSTYPE_SC);
  CScBusRouterInfo info;
  int slot = -1;
  // The slot lookup works on an object that was never opened, because the device is passed in.
  ASSERT_TRUE(info.GetScBusTransmitSlot(TECHTYPE_SapiTTS, 1, &slot));
  EXPECT_EQ(slot, 17);
  ASSERT_TRUE(info.GetScBusTransmitSlot(TECHTYPE_SapiTTS, 0, &slot));
  // A device without a slot entry reads as 0, and the call still succeeds.
  EXPECT_EQ(slot, 0);
}

TEST_F(RouterInfo, ConferenceSlotComesFromTheConferenceTable) {
  // Static, so that the lambda can reach them without a capture.
  static TECHTYPE seenTech;
  static int seenIndex;
  SetReadConfTableSlot([](TECHTYPE tech, int index, int* slot) {
    seenTech = tech;
    seenIndex = index;
    *slot = 33;
    return true;
  });
  CScBusRouterInfo info;
  ASSERT_TRUE(info.Open(TECHTYPE_SimTrunk, 3));
  int slot = 0;
  // The caller names the conference device, but the table is asked about the device the object was
  // opened for, SimTrunk 3.
  ASSERT_TRUE(info.GetScBusTransmitSlot(TECHTYPE_R4MsConf, 0, &slot));
  EXPECT_EQ(slot, 33);
  EXPECT_EQ(seenTech, TECHTYPE_SimTrunk);
  EXPECT_EQ(seenIndex, 3);
  // The hook is not tied to the info object; left in place it would answer 33 in later tests too.
  SetReadConfTableSlot(nullptr);
}

}  // namespace
