// Device manager: profile loading, numbering, translations, factory
// registration, open/close/post and shutdown, with the tests' own technologies.
#include <algorithm>
#include <cstring>
#include <functional>

#include "devmgr_env.h"
#include "platform/window.h"
#include "velim/devfactory.h"
#include "velim/enum_names.h"
#include "velim/layer.h"

using namespace mgrtest;

namespace {

// Drives CDevMgr against small profiles of technology, resource type and device count, and checks
// the numbering, translations, registration and error numbers that result. A test writes its
// profile with WriteTechs first, because the manager loads it at first use and keeps the outcome,
// good or bad, until ShutdownHACK. Whatever the load depends on, such as a phone window or a
// cleared device class, therefore has to be in place before the first CDevMgr query. Refusals show
// as a false result, with the reported number in LastError.
class DevMgrNumbering : public DevMgrEnv {};

// One device under both of its names: resource type and index, technology and index.
struct Translation {
  RESTYPE res;
  int resIndex;
  TECHTYPE tech;
  int techIndex;
};

// Looks each row up in both directions, so a row passes only if ResToTech and TechToRes are
// inverses for it. A failed ASSERT_TRUE returns from this helper alone, so the calling test still
// runs its remaining lines.
void ExpectTranslations(const std::vector<Translation>& rows) {
  for (const Translation& t : rows) {
    SCOPED_TRACE(std::string(ResTypeToStr(t.res)) + " " + std::to_string(t.resIndex));
    TECHTYPE tech;
    int techIndex;
    ASSERT_TRUE(CDevMgr::ResToTech(t.res, t.resIndex, &tech, &techIndex));
    EXPECT_EQ(tech, t.tech);
    EXPECT_EQ(techIndex, t.techIndex);
    RESTYPE res;
    int resIndex;
    ASSERT_TRUE(CDevMgr::TechToRes(t.tech, t.techIndex, &res, &resIndex));
    EXPECT_EQ(res, t.res);
    EXPECT_EQ(resIndex, t.resIndex);
  }
}

// The rows stand in another order than the expected indexes, which shows that the order in the
// profile does not decide the numbering.
TEST_F(DevMgrNumbering, SimulatedFirstThenTechnologiesInValueOrder) {
  ASSERT_TRUE(WriteTechs({{TECHTYPE_WaveMedia, RESTYPE_Media, 1},
                          {TECHTYPE_R4DxMedia, RESTYPE_Media, 4},
                          {TECHTYPE_SimMedia, RESTYPE_Media, 1},
                          {TECHTYPE_SimTrunk, RESTYPE_Trunk, 1}}));
  // Media indexes run on from one technology to the next: SimMedia takes 0, the four R4DxMedia
  // devices take 1 to 4 (device 3 is 1 + 3 = 4), and WaveMedia follows at 1 + 4 = 5. Trunks count
  // separately from 0.
  ExpectTranslations({{RESTYPE_Media, 0, TECHTYPE_SimMedia, 0},
                      {RESTYPE_Media, 1, TECHTYPE_R4DxMedia, 0},
                      {RESTYPE_Media, 4, TECHTYPE_R4DxMedia, 3},
                      {RESTYPE_Media, 5, TECHTYPE_WaveMedia, 0},
                      {RESTYPE_Trunk, 0, TECHTYPE_SimTrunk, 0}});
  int count = 0;
  ASSERT_TRUE(CDevMgr::GetResDevCount(RESTYPE_Media, &count));
  EXPECT_EQ(count, 6);
  ASSERT_TRUE(CDevMgr::GetResTypeCount(&count));
  // Has to stop the test on a mismatch: GetResTypes is given no array size, and types has room for
  // two entries only.
  ASSERT_EQ(count, 2);
  RESTYPE types[2];
  ASSERT_TRUE(CDevMgr::GetResTypes(types));
  EXPECT_EQ(types[0], RESTYPE_Trunk);
  EXPECT_EQ(types[1], RESTYPE_Media);
  EXPECT_EQ(Errors(), 0) << LastText();
}

// Shared by the next two tests, which differ only in whether a SIMPHIDDEN window exists when the
// numbering is made.
const std::vector<TechRow> kWithBoardTrunk = {{TECHTYPE_SimTrunk, RESTYPE_Trunk, 1},
                                              {TECHTYPE_SimMedia, RESTYPE_Media, 1},
                                              {TECHTYPE_R4GcTrunk, RESTYPE_Trunk, 2},
                                              {TECHTYPE_R4DxMedia, RESTYPE_Media, 4}};

// With a board trunk in the profile and no phone window, both simulated rows drop out, so the
// board devices start at index 0 for trunks and media alike.
TEST_F(DevMgrNumbering, BoardTrunkWithoutSimulatedPhoneLeavesSimulatedOut) {
  ASSERT_TRUE(WriteTechs(kWithBoardTrunk));
  ExpectTranslations({{RESTYPE_Trunk, 0, TECHTYPE_R4GcTrunk, 0},
                      {RESTYPE_Media, 0, TECHTYPE_R4DxMedia, 0}});
  // Starts at -1 so that the expected 0 can only have come from the call.
  int count = -1;
  ASSERT_TRUE(CDevMgr::GetTechDevCount(TECHTYPE_SimTrunk, &count));
  EXPECT_EQ(count, 0);
  // Four R4DxMedia devices; the simulated one would have made it five.
  ASSERT_TRUE(CDevMgr::GetResDevCount(RESTYPE_Media, &count));
  EXPECT_EQ(count, 4);
}

// The counterpart of the test above: the same profile, but a window of class SIMPHIDDEN exists
// before the first translation, so the simulated devices stay and push the board devices up by
// one. R4DxMedia device 3 becomes media 1 + 3 = 4.
TEST_F(DevMgrNumbering, RunningSimulatedPhoneTakesIndexZero) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &DefWindowProc;
  wc.lpszClassName = "SIMPHIDDEN";
  RegisterClass(&wc);
  HWND phone = CreateWindowEx(0, "SIMPHIDDEN", "", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(phone, 0u);
  ASSERT_TRUE(WriteTechs(kWithBoardTrunk));
  ExpectTranslations({{RESTYPE_Trunk, 0, TECHTYPE_SimTrunk, 0},
                      {RESTYPE_Trunk, 1, TECHTYPE_R4GcTrunk, 0},
                      {RESTYPE_Media, 0, TECHTYPE_SimMedia, 0},
                      {RESTYPE_Media, 4, TECHTYPE_R4DxMedia, 3}});
  // The window must not outlive the test, or a later one in the same process that expects no phone
  // would find it.
  DestroyWindow(phone);
}

// With four R4DxMedia devices the valid indexes are 0 to 3, so 4 is the first one refused in
// either direction. A technology the manager does not know (44021) is told apart from one it knows
// that has no such device (44022).
TEST_F(DevMgrNumbering, TranslationFailuresClearTheOutputs) {
  ASSERT_TRUE(WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 4}}));
  struct Case {
    const char* what;
    std::function<bool()> call;
    int error;
  };
  TECHTYPE tech = TECHTYPE_SimMedia;
  RESTYPE res = RESTYPE_Trunk;
  int index = 7;
  // The calls capture tech, res and index by reference, so they write to the same variables that
  // the loop presets and checks.
  const Case cases[] = {
      {"unknown technology", [&] { return CDevMgr::TechToRes(TECHTYPE_MntIpTrunk, 0, &res, &index); }, 44021},
      {"tech index too high", [&] { return CDevMgr::TechToRes(TECHTYPE_R4DxMedia, 4, &res, &index); }, 44022},
      {"tech without devices", [&] { return CDevMgr::TechToRes(TECHTYPE_WaveMedia, 0, &res, &index); }, 44022},
      {"unknown resource type", [&] { return CDevMgr::ResToTech(RESTYPE_Fax, 0, &tech, &index); }, 44019},
      {"resource index too high", [&] { return CDevMgr::ResToTech(RESTYPE_Media, 4, &tech, &index); }, 44020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset again for each case; otherwise the -1 left by the previous failure would satisfy the
    // index check.
    tech = TECHTYPE_SimMedia;
    res = RESTYPE_Trunk;
    index = 7;
    EXPECT_FALSE(c.call());
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(index, -1);
    // A call has only one of tech and res as its output and the other keeps its preset, so both
    // values are accepted here.
    EXPECT_TRUE(tech == TECHTYPE_Undefined || tech == TECHTYPE_SimMedia);
    EXPECT_TRUE(res == RESTYPE_Undefined || res == RESTYPE_Trunk);
  }
}

class DevMgrInitTest : public DevMgrEnv {};

// One way to spoil a good profile, and the number that the load must then report.
struct InitCase {
  const char* what;
  std::function<bool(CTechProfile&)> edit;  // applied after the good profile
  int error;
};

TEST_F(DevMgrInitTest, BadProfilesFailAndEveryLaterCallReportsError1) {
  const InitCase cases[] = {
      {"insane TechCount", [](CTechProfile& p) { return p.CdRoot() && p.SetInt(REGID_TechCount, 1025); }, 44030},
      {"TechType mismatch",
       [](CTechProfile& p) { return p.SetTechInt(TECHTYPE_R4DxMedia, REGID_TechType, TECHTYPE_WaveMedia); }, 44031},
      {"missing ResType", [](CTechProfile& p) { return p.SetTechInt(TECHTYPE_R4DxMedia, REGID_ResType, 0); }, 44033},
      {"insane DevCount", [](CTechProfile& p) { return p.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, 64001); }, 44034},
      {"two simulated media", [](CTechProfile& p) { return p.SetTechInt(TECHTYPE_SimMedia, REGID_DevCount, 2); }, 44007},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the failed state of the previous case; without it the first call below would give
    // 44001 instead of the case's own number.
    CDevMgr::ShutdownHACK();
    ASSERT_TRUE(WriteTechs({{TECHTYPE_SimMedia, RESTYPE_Media, 1}, {TECHTYPE_R4DxMedia, RESTYPE_Media, 4}}));
    CTechProfile p;
    ASSERT_TRUE(c.edit(p));
    int count = 0;
    // The first call runs the load and reports the specific cause. The second finds the load
    // already failed and reports the general 44001.
    EXPECT_FALSE(CDevMgr::GetTechTypeCount(&count));
    EXPECT_EQ(LastError(), c.error) << LastText();
    EXPECT_FALSE(CDevMgr::GetTechTypeCount(&count));
    EXPECT_EQ(LastError(), 44001);
    EXPECT_STREQ(probe_->lastText, "Velim Resource Manager error:Internal error: DevMgr initialization failed");
  }
  // The next use after a shutdown reads the profile afresh.
  CDevMgr::ShutdownHACK();
  // A failed load is not final: after the shutdown a good profile works again in the same process.
  ASSERT_TRUE(WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 4}}));
  int count = 0;
  EXPECT_TRUE(CDevMgr::GetTechDevCount(TECHTYPE_R4DxMedia, &count));
  EXPECT_EQ(count, 4);
}

// The list of technologies comes from the registration, not from the two profile rows, while
// resource types count only if they have devices.
TEST_F(DevMgrInitTest, ZeroDevicesMakeNoStoresButRegistrationListsAllTechnologies) {
  ASSERT_TRUE(WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 4}, {TECHTYPE_R4FxFax, RESTYPE_Fax, 0}}));
  int count = 0;
  ASSERT_TRUE(CDevMgr::GetTechTypeCount(&count));
  ASSERT_EQ(count, kRegisteredTechCount);
  // Sized from the count just read, since GetTechTypes is given no length.
  std::vector<TECHTYPE> techs(count);
  ASSERT_TRUE(CDevMgr::GetTechTypes(techs.data()));
  EXPECT_EQ(techs.front(), TECHTYPE_SimTrunk);
  EXPECT_EQ(techs.back(), TECHTYPE_OsrVR);
  EXPECT_TRUE(std::is_sorted(techs.begin(), techs.end()));
  ASSERT_TRUE(CDevMgr::GetResTypeCount(&count));
  EXPECT_EQ(count, 1);  // the fax technology has no devices
  // A known technology without devices is a success with count 0, not an error.
  ASSERT_TRUE(CDevMgr::GetTechDevCount(TECHTYPE_R4FxFax, &count));
  EXPECT_EQ(count, 0);
}

class DevMgrRegistration : public DevMgrEnv {};

// Three outcomes are told apart: a factory, success with a null factory for a registered
// technology without a class, and failure for a technology outside the registration. Callers must
// test the pointer as well as the result.
TEST_F(DevMgrRegistration, RoutingInformationFactoriesByTechnology) {
  ClearDevClass(TECHTYPE_R4GcTrunk);  // before the registration; the fixture puts it back
  ASSERT_TRUE(WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 4}}));
  CRouterInfoFactory* factory = nullptr;
  ASSERT_TRUE(CDevMgr::GetRouterInfoFactory(TECHTYPE_R4DxMedia, &factory));
  ASSERT_NE(factory, nullptr);
  CRouterInfo* info = nullptr;
  ASSERT_TRUE(factory->NewRouterInfo(&info));
  // NewRouterInfo hands the object over to the caller, who deletes it.
  delete info;
  // factory still holds the R4DxMedia pointer here, so the null below shows that the call wrote
  // it.
  ASSERT_TRUE(CDevMgr::GetRouterInfoFactory(TECHTYPE_R4GcTrunk, &factory));
  EXPECT_EQ(factory, nullptr);  // no class installed for it
  EXPECT_FALSE(CDevMgr::GetRouterInfoFactory(TECHTYPE_MntIpTrunk, &factory));
  EXPECT_EQ(LastError(), 44066);
  EXPECT_FALSE(CDevMgr::SetRouterInfoFactory(TECHTYPE_MntIpTrunk, nullptr));
  EXPECT_EQ(LastError(), 44065);
}

TEST_F(DevMgrRegistration, FailingClassFailsTheInitialisation) {
  ASSERT_TRUE(WriteTechs({{TECHTYPE_R4DxMedia, RESTYPE_Media, 4}}));
  // Set before the first query, because that query runs the registration which this makes fail.
  Counters().routerInfoFails = true;
  int count = 0;
  EXPECT_FALSE(CDevMgr::GetTechTypeCount(&count));
  EXPECT_FALSE(CDevMgr::GetTechTypeCount(&count));
  EXPECT_EQ(LastError(), 44001);
}

// Only technologies in the registration table accept a class. The table is not in value order: it
// begins with R4DxMedia, whereas GetTechTypes gives SimTrunk first. An index one past its end
// yields TECHTYPE_Undefined.
TEST_F(DevMgrRegistration, OnlyTableTechnologiesTakeAClass) {
  EXPECT_FALSE(SetDevClass(TECHTYPE_MntIpTrunk, DevClassOf<FakeDxMedia>()));
  EXPECT_FALSE(SetDevClass(TECHTYPE_SapiVR, DevClassOf<FakeDxMedia>()));
  EXPECT_EQ(RegisteredTech(0), TECHTYPE_R4DxMedia);
  EXPECT_EQ(RegisteredTech(kRegisteredTechCount - 1), TECHTYPE_OsrVR);
  EXPECT_EQ(RegisteredTech(kRegisteredTechCount), TECHTYPE_Undefined);
}

// The number is the plain 1000 given to sources outside the error table, with no code added.
TEST_F(DevMgrRegistration, FactoryAllocationFailureIsReportedOutsideTheTable) {
  EXPECT_FALSE(DevFactoryNewFailed(TECHTYPE_R4DxMedia));
  EXPECT_EQ(LastError(), 1000);
  EXPECT_STREQ(probe_->lastText,
               "Velim Resource Manager error:'Factory new Dev failed' TECHTYPE_R4DxMedia");
}

// There is one factory object per class, and Create passes ownership of the new device to the
// caller; the live counter goes from 1 back to 0 on delete.
TEST_F(DevMgrRegistration, FactoryMakesItsClass) {
  CDevFactory& f = TDevFactory<FakeGcTrunk>::Instance();
  EXPECT_EQ(&f, &TDevFactory<FakeGcTrunk>::Instance());
  EXPECT_EQ(f.GetTechType(), TECHTYPE_R4GcTrunk);
  EXPECT_EQ(f.GetResType(), RESTYPE_Trunk);
  CDev* dev = nullptr;
  ASSERT_TRUE(f.Create(&dev));
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->GetTechType(), TECHTYPE_R4GcTrunk);
  EXPECT_EQ(Counters().live, 1);
  delete dev;
  EXPECT_EQ(Counters().live, 0);
}

}  // namespace
