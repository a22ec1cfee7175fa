// The voice channel scanner over the simulated board inventory: the profile
// it writes, compared as text, and how the walk ends.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/tests/layer_env.h"
#include "../../core/tests/sim_libs.h"
#include "sim/board.h"
#include "profile_text.h"
#include "velim/enum_names.h"
#include "velim/r4dxmediaenumerator.h"
#include "velim/r4dxmediascanner.h"

namespace {

// Two analog boards of four lines, each line with its voice channel.
constexpr const char* kTwoMediaBoards =
    "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n[Board2]\nKind=analog\nChannels=4\n";

// The event library's scenario controls, from the library the wrappers load.
struct SrlControl {
  // Both pointers start null, so SetUp can tell a failed lookup from a bound function. The tests
  // read this one as the number of open devices of the given name, 0 meaning that none is left
  // open.
  int (*openNow)(const char*) = nullptr;
  // True makes opens of the named device fail, and it lasts until the same name is passed with
  // false.
  void (*failOpen)(const char*, bool) = nullptr;
};

// Each test starts with an empty profile and the two-board inventory. Tests that need other boards
// call Configure again before they scan.
class R4DxMediaScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    // Has to come before LoadLibrary, so that the vendor's library name leads to the simulated
    // event library, which has the simsrl_ functions bound below.
    velimtest::UseSimLibsFirst();
    HMODULE srl = LoadLibrary("LIBSRLMT.DLL");
    BindProc(srl, "simsrl_open_now", srl_.openNow);
    BindProc(srl, "simsrl_fail_open", srl_.failOpen);
    ASSERT_TRUE(srl_.openNow && srl_.failOpen);
    ASSERT_TRUE(profile.Create());
    Configure(kTwoMediaBoards);
  }
  void TearDown() override {
    // The manager is reached through static calls, so a scanner registered by one test must not
    // remain for the next.
    CScanMgr::Reset();
    simboard::Reset();
    LayerEnv::TearDown();
  }
  void Configure(const char* inventory) {
    // A failed assertion leaves only this function. Called from SetUp it still keeps the test body
    // from running, but a test body that calls it carries on.
    ASSERT_EQ(simboard::Configure(inventory), "");
    // The scans that follow still see the inventory just configured, so this clears what the
    // simulator gathered and not its boards.
    simboard::Reset();
  }
  // Scans as the scan manager does; the devices found.
  int Scan(bool expectOk = true) {
    // A new scanner for each call, so nothing carries over from an earlier walk but the profile. A
    // walk cut short by a device that does not open still counts as a successful scan.
    CR4DxMediaScanner scanner;
    EXPECT_EQ(scanner.Scan(profile), expectOk);
    int count = 0;
    // The read must succeed even if the scan wrote no technology at all; the count is then 0.
    EXPECT_TRUE(profile.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &count));
    return count;
  }
  std::string DevName(int index) {
    char text[64] = "";
    int needed = 0;
    EXPECT_TRUE(profile.GetDevStr(TECHTYPE_R4DxMedia, index, REGID_DevName, text, sizeof text, &needed));
    return text;
  }
  CTechProfile profile;
  SrlControl srl_;
};

TEST_F(R4DxMediaScan, TwoBoardsOfFourChannelsMatchTheGoldenProfile) {
  CR4DxMediaScanner scanner;
  CQuietScanMonitor monitor;
  // Goes through the scan manager, unlike the Scan helper, so registration and the monitor take
  // part as well.
  ASSERT_TRUE(CScanMgr::RegisterScanner(scanner, monitor));
  ASSERT_TRUE(CScanMgr::Scan(profile, monitor));
  EXPECT_EQ(dialogictest::ProfileText(profile), dialogictest::ReadGolden("r4dxmedia_two_boards.txt"));
  EXPECT_EQ(Errors(), 0) << LastText();
  // Samples the first channel, the last channel and one board-level device.
  EXPECT_EQ(srl_.openNow("dxxxB1C1") + srl_.openNow("dxxxB2C4") + srl_.openNow("dxxxB1"), 0)
      << "every channel and board the walk opened is closed again";
}

TEST_F(R4DxMediaScan, NoVoiceBoardWritesNoTechnology) {
  Configure("[Simulator]\nControl=off\n[Board1]\nKind=conference\n");
  EXPECT_EQ(Scan(), 0);
  // Starts as true, so the check below passes only if the call really wrote its answer.
  bool exists = true;
  ASSERT_TRUE(profile.TechIdExists(TECHTYPE_R4DxMedia, REGID_TechType, &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(dialogictest::ProfileText(profile), "");
}

// A device that cannot be opened ends the whole walk: later boards are not visited.
TEST_F(R4DxMediaScan, ADeviceThatDoesNotOpenEndsTheWalk) {
  struct Case {
    const char* failing;
    // The devices written before the failing one, in index order.
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"dxxxB1", {}},
      {"dxxxB2", {"R4DxMediaB1C1", "R4DxMediaB1C2", "R4DxMediaB1C3", "R4DxMediaB1C4"}},
      {"dxxxB1C3", {"R4DxMediaB1C1", "R4DxMediaB1C2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Starts over for each case; otherwise the four entries of the dxxxB2 case would still be
    // there when the next one expects only two.
    ASSERT_TRUE(profile.Create());
    srl_.failOpen(c.failing, true);
    EXPECT_EQ(Scan(), static_cast<int>(c.names.size()));
    // Switched off again right after the scan, so the next case has no failing device but its own.
    srl_.failOpen(c.failing, false);
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(DevName(static_cast<int>(i)), c.names[i]);
    bool beyond = true;
    // Asks for the first index past the expected names, for example 2 when dxxxB1C3 fails, to show
    // that nothing was written for the failing device.
    ASSERT_TRUE(profile.DevIdExists(TECHTYPE_R4DxMedia, static_cast<int>(c.names.size()), REGID_DevName, &beyond));
    EXPECT_FALSE(beyond);
  }
  EXPECT_EQ(Errors(), 0) << LastText();
}

TEST_F(R4DxMediaScan, ScanStartsAtTheFirstIndexItIsGiven) {
  CR4DxMediaScanner scanner;
  // Made before the scan, so it has no profile yet; the assignment below gives it one.
  CR4DxMediaScanner copy(scanner);
  ASSERT_TRUE(scanner.Scan(profile));
  int count = 0;
  copy = scanner;  // takes over the profile reference
  // The first scan filled indexes 0 to 7. This one appends from 8, and count is the number found
  // by this call, not the next free index.
  ASSERT_TRUE(copy.DoScan(8, &count));
  EXPECT_EQ(count, 8);
  EXPECT_EQ(DevName(8), "R4DxMediaB1C1");
  EXPECT_EQ(DevName(15), "R4DxMediaB2C4");
  int board = 0, channel = 0;
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4DxMedia, 14, REGID_BoardIndex, &board));
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4DxMedia, 14, REGID_SubDevIndex, &channel));
  // Index 14 is the seventh device of the second pass: board 2, channel 3, hence 2 * 10 + 3.
  EXPECT_EQ(board * 10 + channel, 23);
}

// What the first channel's entry holds for each kind of board: entries with
// their values (Bool as 0 / 1) and entries that must be absent.
TEST_F(R4DxMediaScan, ChannelEntriesFollowTheBoardKind) {
  // The board text is appended to a [Board1] heading, so it holds only the lines of that section.
  struct Case {
    const char* board;
    std::vector<std::pair<REGID, int>> entries;
    std::vector<REGID> absent;
  };
  const Case cases[] = {
      {"Kind=digital\nSpan=t1\n",
       {{REGID_R4DxMediaUseDigitCountEvents, 0}, {REGID_ScBusTransmitSlot, 1}, {REGID_ListenType, LISTENTYPE_Free},
        {REGID_ListenBusType, LISTENBUSTYPE_SC}},
       {REGID_RestrictListenTrunkTechType, REGID_R4DxMediaPerfectCallAnalysisDisable}},
      {"Kind=analog\nChannels=4\nBus=peb\n",
       {{REGID_ListenType, LISTENTYPE_Fixed}, {REGID_FixedListenTechType, TECHTYPE_R4AgTrunk},
        {REGID_FixedListenTechIndex, -1}},
       {REGID_ScBusTransmitSlot, REGID_R4DxMediaUseDigitCountEvents, REGID_R4DxMediaCspParameterSet,
        REGID_RestrictListenTrunkTechType}},
      {"Kind=analog\nChannels=4\nFamily=dm3\n",
       {{REGID_R4DxMediaPerfectCallAnalysisDisable, 1}, {REGID_R4DxMediaEventMaskDisable, 1},
        {REGID_R4DxMediaUseDigitCountEvents, 1}, {REGID_R4DxMediaCspParameterSet, 1},
        {REGID_R4DxMediaRecord2BeepDisabled, 1}, {REGID_R4DxMediaUseDxCallpCPA, 0},
        {REGID_RestrictListenTrunkTechType, TECHTYPE_Undefined}, {REGID_RestrictListenTrunkTechIndex, -1},
        {REGID_ScBusTransmitSlot, 1}, {REGID_ListenType, LISTENTYPE_Free}},
       {REGID_FixedListenTechType}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    Configure(("[Simulator]\nControl=off\n[Board1]\n" + std::string(c.board)).c_str());
    ASSERT_TRUE(profile.Create());
    // How many channels a board yields differs by kind; only the entry at index 0 is examined.
    ASSERT_GE(Scan(), 1);
    bool features = false;
    ASSERT_TRUE(profile.DevIdExists(TECHTYPE_R4DxMedia, 0, REGID_R4DxFeatureList, &features));
    EXPECT_TRUE(features);
    for (auto [id, value] : c.entries) {
      REGTYPE type;
      // CdDev moves the profile to the device, and GetType, GetBool and GetInt then read relative
      // to that position.
      ASSERT_TRUE(profile.CdDev(TECHTYPE_R4DxMedia, 0) && profile.GetType(id, &type)) << RegIdToStr(id);
      // Differs from every expected value; -1 would not do, since some entries really hold it.
      int got = -2;
      if (type == REGTYPE_Bool) {
        bool b = false;
        ASSERT_TRUE(profile.GetBool(id, &b));
        got = b;
      } else {
        ASSERT_TRUE(profile.GetInt(id, &got));
      }
      EXPECT_EQ(got, value) << RegIdToStr(id);
    }
    for (REGID id : c.absent) {
      bool exists = true;
      ASSERT_TRUE(profile.DevIdExists(TECHTYPE_R4DxMedia, 0, id, &exists));
      EXPECT_FALSE(exists) << RegIdToStr(id);
    }
  }
}

TEST(R4DxMediaNames, TextsAndTheirNeededSizes) {
  CR4DxMediaEnumerator walk;
  EXPECT_EQ(walk.GetTechType(), TECHTYPE_R4DxMedia);
  EXPECT_EQ(walk.GetResType(), RESTYPE_Media);
  CR4DxMediaScanner scanner;
  EXPECT_EQ(scanner.GetTechType(), TECHTYPE_R4DxMedia);
  EXPECT_EQ(scanner.GetResType(), RESTYPE_Media);
  char text[4] = "xyz";
  int needed = 0;
  // With size 0 the call still succeeds and reports the size it needs.
  ASSERT_TRUE(walk.GetDevName(text, 0, &needed));
  EXPECT_EQ(needed, 9 + 28);
  EXPECT_STREQ(text, "xyz") << "a zero-sized buffer is left alone";
  // Four bytes take three characters and the terminator, while needed still reports the full size.
  ASSERT_TRUE(walk.GetDescription(text, sizeof text, &needed));
  EXPECT_EQ(needed, 9 + 38);
  EXPECT_STREQ(text, "R4D");
}

// The name is cut behind the board number whatever the prefix, a name already at board level comes
// back unchanged, and one without a board number is refused.
TEST(R4DxMediaNames, BoardLevelNameOfAChannelName) {
  const std::pair<const char*, const char*> cases[] = {
      {"dxxxB1C2", "dxxxB1"}, {"dxxxB12C30", "dxxxB12"}, {"dxxxB3", "dxxxB3"}, {"dtiB2T1", "dtiB2"}, {"dxxx", nullptr},
  };
  for (auto [name, board] : cases) {
    SCOPED_TRACE(name);
    char out[32] = "";
    ASSERT_EQ(CR4Enumerator::BoardLevelName(name, out, sizeof out), board != nullptr);
    if (board) {
      EXPECT_STREQ(out, board);
    }
  }
  // "dxxxB1" needs seven bytes with its terminator. A buffer too small is a failure here, not a
  // shortened name as with GetDescription above.
  char tiny[4];
  EXPECT_FALSE(CR4Enumerator::BoardLevelName("dxxxB1C1", tiny, sizeof tiny));
}

}  // namespace
