// Conference devices over a board of the tests' own: the process-wide party
// list, the commands' states, and the conference table they keep.
#include <cstdio>

#include "dev_support.h"
#include "confboard.h"
#include "velim/conftable.h"

namespace {

using namespace devtest;

// A board that hands out listening slots 200 + the party's number.
class TestConf : public CR4XxConf {
 public:
  TECHTYPE GetTechType() override { return TECHTYPE_R4DcbConf; }
  bool DoEventNotify(const CEvent&) override { return true; }
  // Keeps the name for the test to check and hands out handle 7, which DoEstablishConf expects
  // back.
  bool OpenConfBoard(const char* name, int* handle) override {
    boardName = name;
    *handle = 7;
    return true;
  }
  bool CloseConfBoard(int) override { return ++boardCloses, true; }
  // Succeeds only for handle 7 and exactly one party, so a board conference has to start with its
  // first party alone; later ones arrive through DoAddToConf.
  bool DoEstablishConf(int handle, CONF_PARTY_DESC* party, int count, int, int* confId) override {
    ++establishes;
    *confId = 3;
    // The listening slot is returned in chan_attr. With the transmit slots set in SetUp, media
    // device 2 has chan_num 102 and gets 302.
    party->chan_attr = 200 + party->chan_num;
    return handle == 7 && count == 1;
  }
  bool DoDeleteConf(int, int) override { return ++deletes, true; }
  // Accepts only conference 3, the id that DoEstablishConf gave out.
  bool DoAddToConf(int, int confId, CONF_PARTY_DESC* party) override {
    party->chan_attr = 200 + party->chan_num;
    return confId == 3;
  }
  bool DoRemoveFromConf(int, int, CONF_PARTY_DESC*) override { return ++removes, true; }
  bool DoSetPartyAttributes(int, int, CONF_PARTY_DESC* party) override {
    // In this call chan_attr carries the party's attributes, not a slot.
    lastAttr = party->chan_attr;
    return true;
  }
  using CConfDev::CountParties;

  std::string boardName;
  int boardCloses = 0, establishes = 0, deletes = 0, removes = 0, lastAttr = -1;
};

class ConfDev : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    manager.techs[TECHTYPE_R4DcbConf] = {RESTYPE_Conf, 0, 2};
    // Has to be in the profile before Open, which passes it on to OpenConfBoard.
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DcbConf, 0, REGID_DialogicDevName, "dcbB1D1"));
    // Media devices 0 to 3 transmit on slots 100 to 103, so the table entries expected later are
    // 300 to 303.
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4DxMedia, i, REGID_ScBusTransmitSlot, 100 + i));
    conf = new TestConf;
    ASSERT_TRUE(conf->Open(0, &monitor));
    // The test creates the device itself, so it also enters it in the manager's map. Opening
    // finishes later, hence the wait for Idle.
    manager.open[{RESTYPE_Conf, conf->GetResIndex()}] = conf;
    ASSERT_TRUE(PumpUntil([&] { return conf->GetState() == DEVSTATE_Idle; }));
  }

  // The state alone is not enough: adding or removing a party starts and ends in ConfReady, so the
  // wait also needs the asynchronous operation to be over.
  bool Settle(DEVSTATE state) {
    return PumpUntil([&] { return conf->GetState() == state && !conf->InAsyncOperation(); });
  }
  // Returns false at once when AddParty refuses; otherwise it waits until the party is in.
  bool Add(int mediaIndex) {
    CONFPARTYPARAMS p{};
    p.eTechType = TECHTYPE_R4DxMedia;
    p.iTechIndex = mediaIndex;
    return conf->AddParty(p) && Settle(DEVSTATE_ConfReady);
  }
  // Reads the file with an outside tool, independent of the layer's own reader. A missing key
  // gives an empty string, and the trailing newline is cut so that values compare directly.
  std::string Crudini(int key) {
    std::string cmd = "crudini --get '" + windir + "/ConfTable.ini' TECHTYPE_R4DxMedia " +
                      std::to_string(key) + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    char line[64] = {};
    std::string out = p && std::fgets(line, sizeof line, p) ? line : "";
    if (p) pclose(p);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  int TableSlot(int index) {
    // Starts at -2 because -1 is the answer for a missing entry; a read that stores nothing
    // therefore stands out.
    int slot = -2;
    ReadConfTableSlot(TECHTYPE_R4DxMedia, index, &slot);
    return slot;
  }

  TestConf* conf = nullptr;
};

TEST_F(ConfDev, ThreePartiesWriteTheTableAndDestroyRemovesThem) {
  // The media devices are opened first, since AddParty refuses a party that is not open.
  for (int i = 0; i < 3; ++i) ASSERT_NE(OpenIdle(TECHTYPE_R4DxMedia, i), nullptr);
  EXPECT_EQ(conf->boardName, "dcbB1D1");
  ASSERT_TRUE(conf->CreateConf(4, 5));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Add(i)) << LastText();
  // Only the first Add establishes the board conference; the other two join it.
  EXPECT_EQ(conf->establishes, 1);

  int count = 0, p1 = 0, p2 = 0;
  // The two numbers given to CreateConf come back next to the count.
  ASSERT_TRUE(conf->GetPartyCount(&count, &p1, &p2));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(p1, 4);
  EXPECT_EQ(p2, 5);
  CONFPARTYPARAMS first{};
  ASSERT_TRUE(conf->GetPartyParams(0, &first));
  EXPECT_EQ(first.iTechIndex, 2) << "the last party added comes first";

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Crudini(i), std::to_string(300 + i));
    auto r = velimtest::RunHelper("conftable", {"read", std::to_string(TECHTYPE_R4DxMedia), std::to_string(i)});
    EXPECT_EQ(r.out, "slot=" + std::to_string(300 + i) + "\n") << "another process reads the same table";
  }
  int confRes = -1;
  CONFPARTYPARAMS found{};
  // A static lookup by party, which yields the resource index of the conference holding it.
  ASSERT_TRUE(CConfDev::FindParty(TECHTYPE_R4DxMedia, 1, &confRes, &found));
  EXPECT_EQ(confRes, conf->GetConfResIndex());

  ASSERT_TRUE(conf->DestroyConf());
  ASSERT_TRUE(Settle(DEVSTATE_Idle));
  EXPECT_EQ(conf->deletes, 1);
  EXPECT_EQ(conf->CountParties(), 0);
  // Destroying the conference clears each party's entry, seen both in the file and through the
  // layer's reader.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Crudini(i), "") << i;
    EXPECT_EQ(TableSlot(i), -1);
  }
  EXPECT_FALSE(CConfDev::FindParty(TECHTYPE_R4DxMedia, 1, &confRes, &found));
}

TEST_F(ConfDev, PartyMustBeOpen) {
  ASSERT_TRUE(conf->CreateConf(0, 0));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  // Media device 3 was never opened. The refusal happens before anything is recorded, so party
  // list and table stay empty.
  EXPECT_FALSE(Add(3));
  EXPECT_EQ(LastError(), FileToHelpIndex("confdev", 16));
  EXPECT_NE(LastText().find("must be opened"), std::string::npos) << LastText();
  EXPECT_EQ(conf->CountParties(), 0);
  EXPECT_EQ(TableSlot(3), -1);
}

TEST_F(ConfDev, RemovingTheLastPartyDeletesTheBoardConference) {
  for (int i = 0; i < 2; ++i) ASSERT_NE(OpenIdle(TECHTYPE_R4DxMedia, i), nullptr);
  ASSERT_TRUE(conf->CreateConf(0, 0));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  ASSERT_TRUE(Add(0));
  ASSERT_TRUE(Add(1));
  // While another party remains, only this one is taken off the board and out of the table.
  ASSERT_TRUE(conf->RemoveParty(TECHTYPE_R4DxMedia, 1));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  EXPECT_EQ(conf->removes, 1);
  EXPECT_EQ(conf->deletes, 0);
  EXPECT_EQ(TableSlot(1), -1);
  EXPECT_EQ(TableSlot(0), 300);
  // With the last party the board conference is deleted and its id falls back to -1, yet the
  // device stays in ConfReady and can take parties again.
  ASSERT_TRUE(conf->RemoveParty(TECHTYPE_R4DxMedia, 0));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  EXPECT_EQ(conf->deletes, 1);
  EXPECT_EQ(conf->GetConfId(), -1);
  EXPECT_EQ(TableSlot(0), -1);
  EXPECT_FALSE(conf->RemoveParty(TECHTYPE_R4DxMedia, 0));
  EXPECT_EQ(LastError(), FileToHelpIndex("confdev", 8));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  ASSERT_TRUE(Add(0));
  EXPECT_EQ(conf->establishes, 2) << "a new board conference with the next party";
}

TEST_F(ConfDev, ResetEmptiesConferenceAndTable) {
  ASSERT_NE(OpenIdle(TECHTYPE_R4DxMedia, 0), nullptr);
  ASSERT_TRUE(conf->CreateConf(0, 0));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  ASSERT_TRUE(Add(0));
  bool pending = false;
  ASSERT_TRUE(conf->Reset(&pending));
  ASSERT_TRUE(Settle(DEVSTATE_Idle));
  EXPECT_EQ(conf->CountParties(), 0);
  EXPECT_EQ(TableSlot(0), -1);
  int count, p1, p2;
  // After the reset the device is Idle with no conference, so even the count is refused.
  EXPECT_FALSE(conf->GetPartyCount(&count, &p1, &p2));
  EXPECT_EQ(LastError(), FileToHelpIndex("confdev", 2));
}

TEST_F(ConfDev, SetPartyParamsPassesAttributes) {
  ASSERT_NE(OpenIdle(TECHTYPE_R4DxMedia, 0), nullptr);
  ASSERT_TRUE(conf->CreateConf(0, 0));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  ASSERT_TRUE(Add(0));
  CONFPARTYPARAMS p{};
  p.eTechType = TECHTYPE_R4DxMedia;
  p.iTechIndex = 0;
  p.bListenOnly = true;
  p.iAttrBits = 0x40;
  ASSERT_TRUE(conf->SetPartyParams(p));
  ASSERT_TRUE(Settle(DEVSTATE_ConfReady));
  // 0x41 is the 0x40 from iAttrBits plus bit 0, which stands for listen-only.
  EXPECT_EQ(conf->lastAttr, 0x41);
  CONFPARTYPARAMS out{};
  ASSERT_TRUE(conf->GetPartyParams(0, &out));
  EXPECT_TRUE(out.bListenOnly);
  // One party means index 0 is the only valid one.
  EXPECT_FALSE(conf->GetPartyParams(1, &out));
  EXPECT_EQ(LastError(), FileToHelpIndex("confdev", 9));
}

}  // namespace
