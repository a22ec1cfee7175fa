// Opening a device that can be connected both ways to a given device, from
// the listen entries the scanners write.
#include "devmgr_env.h"
#include "velim/scanmgr.h"

using namespace mgrtest;

namespace {

// Each test starts with trunk 0 open and with listen entries that let every device listen freely,
// except that trunk 0 is then restricted to conference 2. A device is compatible only if both
// directions are allowed.
class DevMgrCompatible : public DevMgrEnv {
 protected:
  void SetUp() override {
    DevMgrEnv::SetUp();
    // R4DcbConf goes without a class here: it has no routing information.
    ClearDevClass(TECHTYPE_R4DcbConf);
    ASSERT_TRUE(WriteTechs({{TECHTYPE_R4GcTrunk, RESTYPE_Trunk, 2},
                            {TECHTYPE_R4MsConf, RESTYPE_Conf, 4},
                            {TECHTYPE_R4DcbConf, RESTYPE_Conf, 1}}));
    // Conference resources follow the order of the list above: 0 to 3 are R4MsConf and 4 is the
    // single R4DcbConf device.
    CTechProfile p;
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(CTechScanner::SetFreeListen(p, TECHTYPE_R4GcTrunk, i, LISTENBUSTYPE_SC, true));
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(CTechScanner::SetFreeListen(p, TECHTYPE_R4MsConf, i, LISTENBUSTYPE_SC, true));
    ASSERT_TRUE(CTechScanner::SetFreeListen(p, TECHTYPE_R4DcbConf, 0, LISTENBUSTYPE_SC, true));
    // Trunk 0 may only listen to conference 2.
    ASSERT_TRUE(CTechScanner::SetRestrictedListen(p, TECHTYPE_R4GcTrunk, 0, RESTYPE_Conf,
                                                  TECHTYPE_R4MsConf, 2));
    bool noneFree = true;
    ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Trunk, 0, 0), &trunk, &noneFree)) << LastText();
    ASSERT_NE(trunk, nullptr);
    // The open finishes through queued messages, so the tests must not use the trunk before this
    // wait.
    ASSERT_TRUE(PumpUntil([&] { return trunk->IsOpen(); }));
  }
  CDev* trunk = nullptr;
};

TEST_F(DevMgrCompatible, OpensTheOnlyConferenceTheTrunkMayListenTo) {
  CDev* conf = nullptr;
  bool noneFree = true;
  // Conferences 0, 1 and 3 are free as well but fail the check from the trunk's side, so the
  // search has to pass over 0 and 1.
  ASSERT_TRUE(OvOpenCompatible(Range(RESTYPE_Conf, 0, 3), &conf, &noneFree, *trunk)) << LastText();
  ASSERT_NE(conf, nullptr);
  EXPECT_FALSE(noneFree);
  EXPECT_EQ(conf->GetTechType(), TECHTYPE_R4MsConf);
  EXPECT_EQ(conf->GetTechIndex(), 2);

  // A pointer that is neither null nor valid, and is never followed, shows that the call itself
  // writes the null.
  CDev* second = reinterpret_cast<CDev*>(1);
  ASSERT_TRUE(OvOpenCompatible(Range(RESTYPE_Conf, 0, 3), &second, &noneFree, *trunk));
  EXPECT_TRUE(noneFree);  // conference 2 is held now
  EXPECT_EQ(second, nullptr);
}

TEST_F(DevMgrCompatible, OneWayTestFollowsTheListenersRanges) {
  CDev* other = nullptr;
  bool noneFree = true;
  // Takes conference 1, the first free one of the range, and leaves 2 for the next open.
  ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Conf, 1, 2), &other, &noneFree));
  CDev* two = nullptr;
  ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Conf, 2, 2), &two, &noneFree));
  ASSERT_TRUE(other && two);
  ASSERT_TRUE(PumpUntil([&] { return other->IsOpen() && two->IsOpen(); }));
  bool compatible = false;
  // The first device is the listener. Trunk and conference 1 give different answers when swapped,
  // so the order of the arguments matters.
  ASSERT_TRUE(OvIsCompatible(*trunk, *two, &compatible)) << LastText();
  EXPECT_TRUE(compatible);
  ASSERT_TRUE(OvIsCompatible(*trunk, *other, &compatible));
  EXPECT_FALSE(compatible);  // conference 1 is outside trunk 0's restriction
  ASSERT_TRUE(OvIsCompatible(*other, *trunk, &compatible));
  EXPECT_TRUE(compatible);  // the conference itself may listen to any trunk
}

TEST_F(DevMgrCompatible, NoCompatibleTechnologyOfTheTypeFindsNoneFree) {
  CDev* dev = reinterpret_cast<CDev*>(1);
  bool noneFree = false;
  // SetUp lists no media technology, so there is no candidate. That counts as a successful search
  // with nothing free, not as an error.
  ASSERT_TRUE(OvOpenCompatible(Range(RESTYPE_Media, 0, 3), &dev, &noneFree, *trunk));
  EXPECT_TRUE(noneFree);
  EXPECT_EQ(dev, nullptr);
}

TEST_F(DevMgrCompatible, TechnologyWithoutRoutingInformationCannotBeChecked) {
  CDev* trunk1 = nullptr;
  bool noneFree = true;
  // Trunk 1 has only its free listen entry, so no restriction hides conference 4 from the search.
  ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Trunk, 1, 1), &trunk1, &noneFree));
  ASSERT_NE(trunk1, nullptr);
  std::vector<CDev*> held;
  // With 0 to 3 held, the search is forced on to conference 4, whose technology has no class to
  // ask.
  for (int k = 0; k < 4; ++k) {  // every R4MsConf device is taken
    CDev* conf = nullptr;
    ASSERT_TRUE(CDevMgr::Open(Range(RESTYPE_Conf, k, k), &conf, &noneFree));
    held.push_back(conf);
  }
  ASSERT_TRUE(PumpUntil([&] { return trunk1->IsOpen(); }));
  CDev* dev = reinterpret_cast<CDev*>(1);
  // Being unable to check a candidate is a failure with its own error, not the answer that none is
  // free.
  EXPECT_FALSE(OvOpenCompatible(Range(RESTYPE_Conf, 0, 4), &dev, &noneFree, *trunk1));
  EXPECT_EQ(LastError(), 45008);
  EXPECT_EQ(dev, nullptr);
}

}  // namespace
