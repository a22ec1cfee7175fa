// The SC bus: what a listener hears, recordings of another channel, lines
// routed to other slots, device connections and conferences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "sim/board.h"
#include "tests/sim_test_support.h"
#include "vendor/cnf.h"
#include "vendor/dcb.h"
#include "vendor/devmgmt.h"
#include "vendor/voice.h"

namespace {

using simtest::EventLog;
using simtest::FileEntry;
using simtest::MemoryEntry;
using simtest::RoutineEntry;
using simtest::Pattern;

// One byte per sample, 8,000 bytes a second: the sizes and times in the tests below follow from
// it, such as 4,000 bytes for half a second.
const DX_XPB kMulaw8{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};

class Bus : public simtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    EventLog::Get().Clear();
    for (int c = 0; c < 4; ++c) {
      ch[c] = dx_open(("dxxxB1C" + std::to_string(c + 1)).c_str(), 0);
      ASSERT_GE(ch[c], 0);
      ASSERT_EQ(sr_enbhdlr(ch[c], EV_ANYEVT, EventLog::Handler), 0);
    }
  }
  void TearDown() override {
    // The handler comes off while the handle is still open. The files are closed after the
    // channels, so no channel is left reading from them.
    for (int c = 0; c < 4; ++c) sr_dishdlr(ch[c], EV_ANYEVT, EventLog::Handler), dx_close(ch[c]);
    for (int fd : files) dx_fileclose(fd);
    BoardTest::TearDown();
  }
  // The structure only points at the slot number, so the local must outlive the call. A failure is
  // recorded without stopping the test, and -1 comes back.
  int Slot(int handle) {
    int32_t slot = -1;
    SC_TSINFO ts{1, &slot};
    EXPECT_EQ(dx_getxmitslot(handle, &ts), 0);
    return slot;
  }
  // A failed assertion here leaves this helper only; the calling test carries on with the failure
  // recorded.
  void Listen(int handle, int slot) {
    int32_t s = slot;
    SC_TSINFO ts{1, &s};
    ASSERT_EQ(dx_listen(handle, &ts), 0);
  }
  // Starts a mu-law play of 'bytes' on 'handle'.
  void Play(int handle, const std::string& bytes) {
    int fd = dx_fileopen(simtest::WriteTemp("p" + std::to_string(handle) + ".vox", bytes).c_str(), 0x8000, 0);
    // The play runs on after this helper returns, so the descriptor is kept open and closed in
    // TearDown.
    files.push_back(fd);
    DX_IOTT entry = FileEntry(fd);
    ASSERT_EQ(dx_playiottdata(handle, &entry, nullptr, const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  }
  int ch[4] = {};
  std::vector<int> files;
};

TEST_F(Bus, AListenerCapturesWhatTheOtherChannelPlays) {
  std::string audio = Pattern(4000, 21);
  Listen(ch[1], Slot(ch[0]));
  // Cleared after the routing is in place and before the play, so the captures can be compared
  // whole: a single stray byte before or after the audio would fail the test.
  simboard::ClearCaptures();
  Play(ch[0], audio);
  ASSERT_TRUE(EventLog::Get().WaitFor(ch[0], TDX_PLAY));
  // The play's end event concerns the talker; the listener's capture is awaited separately.
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Received("dxxxB1C2").size() >= audio.size(); }));
  EXPECT_EQ(simboard::Received("dxxxB1C2"), audio);
  EXPECT_TRUE(simboard::Heard(2).empty()) << "line 2's caller hears its own channel, which is silent";
  EXPECT_EQ(simboard::Heard(1), audio) << "line 1's caller hears channel 1";
}

// A clock that wakes up late catches up in a burst of ticks: nothing is lost
// or reordered on the way.
TEST_F(Bus, AJitteryClockStillCarriesEveryByte) {
  // One past the upper limit, to show that the range is checked and the error names the setting.
  EXPECT_NE(simboard::Configure("[Simulator]\nJitterMs=1001\n").find("JitterMs must be 0 to 1000"), std::string::npos);
  Configure("[Simulator]\nControl=off\nTimeScale=20\nJitterMs=40\n[Board1]\nKind=analog\nChannels=4\n");
  // The new configuration replaces the board, so the handles from SetUp are not used again.
  for (int c = 0; c < 4; ++c) {
    ch[c] = dx_open(("dxxxB1C" + std::to_string(c + 1)).c_str(), 0);
    ASSERT_EQ(sr_enbhdlr(ch[c], EV_ANYEVT, EventLog::Handler), 0);
  }
  std::string audio = Pattern(16000, 22);
  Listen(ch[1], Slot(ch[0]));
  simboard::ClearCaptures();
  Play(ch[0], audio);
  ASSERT_TRUE(EventLog::Get().WaitFor(ch[0], TDX_PLAY));
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Received("dxxxB1C2").size() >= audio.size(); }));
  EXPECT_EQ(simboard::Received("dxxxB1C2"), audio);
}

// What a routine serves, in short pieces of an odd size (not a tick's).
std::string g_pieceData;
// Read position in g_pieceData. Both are globals because the callback has no parameter for its
// state, and the test rewinds them before each play.
size_t g_pieceAt = 0;
int PieceRead(int, char* buffer, unsigned count) {
  // The smallest of the room offered, 37 and what is left. Given enough room, 6,000 bytes go out
  // as 162 pieces of 37 and one of 6, and after that the routine returns 0.
  const size_t n = std::min<size_t>({count, 37, g_pieceData.size() - g_pieceAt});
  std::memcpy(buffer, g_pieceData.data() + g_pieceAt, n);
  g_pieceAt += n;
  return static_cast<int>(n);
}

// A play's samples are decoded where its bytes are read: ahead of the tick
// for a file, partly ahead for a routine, in the tick for memory. A listener
// recording in another coding hears the same from each.
TEST_F(Bus, AnAdpcmPlayIsHeardTheSameFromEveryKindOfSource) {
  // 6,000 samples a second at 4 bits make 3,000 bytes a second, so 6,000 bytes last 2 s and come
  // to about 16,000 bytes when heard as 8 kHz mu-law.
  const DX_XPB adpcm{FILE_FORMAT_VOX, DATA_FORMAT_DIALOGIC_ADPCM, DRT_6KHZ, 4};
  std::string audio = Pattern(6000, 23);  // 2 s
  DX_UIO uio{PieceRead, nullptr, nullptr};
  DX_UIO* previous = nullptr;
  // Installs the read routine for the third source. The structure stays in scope for all the
  // plays.
  ASSERT_EQ(dx_setdevuio(ch[0], &uio, &previous), 0);
  int source = dx_fileopen(simtest::WriteTemp("adpcm.vox", audio).c_str(), 0x8000, 0);
  files.push_back(source);
  DX_IOTT file = FileEntry(source);
  DX_IOTT memory = MemoryEntry(audio);
  DX_IOTT routine = RoutineEntry();
  const DX_IOTT* sources[] = {&file, &memory, &routine};
  Listen(ch[1], Slot(ch[0]));
  std::string heard[3];
  for (int i = 0; i < 3; ++i) {
    g_pieceData = audio;
    g_pieceAt = 0;
    // Without this, an end event left from the previous round would satisfy the waits below at
    // once.
    EventLog::Get().Clear();
    const int fd = dx_fileopen((simtest::TempDir() + "/adpcm-heard" + std::to_string(i) + ".vox").c_str(), 0x8302, 0x180);
    files.push_back(fd);
    DX_IOTT entry = FileEntry(fd);
    // The limit counts tenths of a second: 2.5 s leaves room around the 2 s play.
    auto tpt = simtest::Tpt({{DX_MAXTIME, 25}});
    // Recording starts first so that the beginning of the play cannot be missed.
    ASSERT_EQ(dx_reciottdata(ch[1], &entry, tpt.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
    ASSERT_EQ(dx_playiottdata(ch[0], const_cast<DX_IOTT*>(sources[i]), nullptr, const_cast<DX_XPB*>(&adpcm), EV_ASYNC), 0);
    ASSERT_TRUE(EventLog::Get().WaitFor(ch[0], TDX_PLAY));
    ASSERT_TRUE(EventLog::Get().WaitFor(ch[1], TDX_RECORD));
    std::string recorded(static_cast<size_t>(dx_filefilelength(fd)), '\0');
    dx_fileseek(fd, 0, 0);
    dx_fileread(fd, recorded.data(), static_cast<unsigned>(recorded.size()));
    // The play starts a little after the recording, at a tick: silence around it.
    const size_t from = recorded.find_first_not_of('\xFF'), to = recorded.find_last_not_of('\xFF');
    ASSERT_NE(from, std::string::npos) << "source " << i;
    // Both ends are inclusive positions, hence the added 1. Trimming the silence takes out the
    // start delay, which may differ from round to round.
    heard[i] = recorded.substr(from, to + 1 - from);
  }
  // Keeps the comparisons below from passing on three equally short results. The margin under
  // 16,000 allows for quiet samples trimmed at the ends.
  EXPECT_GT(heard[0].size(), 15000u) << "about 2 s at 8,000 bytes a second";
  EXPECT_EQ(heard[1], heard[0]) << "memory against file";
  EXPECT_EQ(heard[2], heard[0]) << "routine against file";
}

TEST_F(Bus, ARecordingOfAnotherChannelHoldsWhatItPlayed) {
  std::string audio = Pattern(6000, 22);
  Listen(ch[1], Slot(ch[0]));
  int fd = dx_fileopen((simtest::TempDir() + "/heard.vox").c_str(), 0x8302, 0x180);
  files.push_back(fd);
  DX_IOTT entry = FileEntry(fd);
  // 15 tenths of a second at 8,000 bytes a second give the 12,000 bytes expected below; the 6,000
  // bytes played take half of that.
  auto tpt = simtest::Tpt({{DX_MAXTIME, 15}});
  ASSERT_EQ(dx_reciottdata(ch[1], &entry, tpt.data(), const_cast<DX_XPB*>(&kMulaw8), EV_ASYNC), 0);
  Play(ch[0], audio);
  ASSERT_TRUE(EventLog::Get().WaitFor(ch[1], TDX_RECORD));
  std::string recorded(static_cast<size_t>(dx_filefilelength(fd)), '\0');
  // The recording was written through this same descriptor, so it is rewound before reading.
  dx_fileseek(fd, 0, 0);
  dx_fileread(fd, recorded.data(), static_cast<unsigned>(recorded.size()));
  ASSERT_EQ(recorded.size(), 12000u);
  // The play started a little after the recording: its bytes appear whole
  // after a lead of silence (mu-law 0xFF), and silence follows them.
  size_t at = recorded.find(audio.substr(0, 64));
  ASSERT_NE(at, std::string::npos);
  ASSERT_LE(at + audio.size(), recorded.size());
  // The search used only the first 64 bytes, so damage further on shows up here as a difference in
  // content.
  EXPECT_EQ(recorded.substr(at, audio.size()), audio);
  // The first byte that is not silence must be the first byte of the audio, so nothing else was
  // heard earlier. The next check says the same of the time after it.
  EXPECT_EQ(recorded.find_first_not_of('\xFF'), at);
  EXPECT_EQ(recorded.find_first_not_of('\xFF', at + audio.size()), std::string::npos);
}

TEST_F(Bus, UnlistenedChannelsAndRoutedLinesHearWhatTheyAreTold) {
  std::string audio = Pattern(2000, 23);
  ASSERT_EQ(dx_unlisten(ch[2]), 0);
  int32_t s = Slot(ch[0]);
  SC_TSINFO ts{1, &s};
  // Routes the line's side rather than the channel's, so the audio turns up in Heard(4), not in
  // what channel 4 receives.
  ASSERT_EQ(ag_listen(ch[3], &ts), 0) << "line 4's caller hears channel 1";
  simboard::ClearCaptures();
  Play(ch[0], audio);
  ASSERT_TRUE(EventLog::Get().WaitFor(ch[0], TDX_PLAY));
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Heard(4).size() >= audio.size(); }));
  EXPECT_EQ(simboard::Heard(4), audio);
  EXPECT_TRUE(simboard::Received("dxxxB1C3").empty());
  // A slot number the bus does not accept: the call fails and the reason is read from the
  // channel's last error.
  int32_t none = 999;
  SC_TSINFO bad{1, &none};
  EXPECT_EQ(dx_listen(ch[2], &bad), -1);
  EXPECT_EQ(ATDV_LASTERR(ch[2]), EDX_BADPARM);
}

TEST_F(Bus, DcbConferenceMixesItsMembersAndReportsTheirDigits) {
  Configure("[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\n[Board2]\nKind=conference\nStyle=dcb\nDsps=1\nResources=8\n");
  for (int c = 0; c < 4; ++c) ch[c] = dx_open(("dxxxB1C" + std::to_string(c + 1)).c_str(), 0);
  int dsp = dcb_open("dcbB1D1", 0);
  ASSERT_GE(dsp, 0);
  ASSERT_EQ(sr_enbhdlr(dsp, DCBEV_DIGIT, EventLog::Handler), 0);
  // Members: channel 1's slot and line 2's caller.
  MS_CDT members[2] = {{Slot(ch[0]), MSPN_TS, MSPA_NULL}, {simboard::TransmitSlot("line:2"), MSPN_TS, MSPA_NULL}};
  int conf = -1;
  // Besides the conference id, the call fills in chan_attr, which went in as MSPA_NULL, with the
  // slot where that member's mix can be heard. Channel 3 listens there below.
  ASSERT_EQ(dcb_estconf(dsp, members, 2, 0, &conf), 0);
  int free = 0;
  ASSERT_EQ(dcb_dsprescount(dsp, &free), 0);
  // 8 resources less one for each of the two members.
  EXPECT_EQ(free, 6);
  // Channel 3 hears what member 1 (channel 1) hears: the caller on line 2.
  Listen(ch[2], members[0].chan_attr);
  ASSERT_EQ(dcb_setdigitmsk(dsp, conf, 0x1000 | 0x0004, CBA_SETMSK), 0);  // '#' and '2'
  // An empty string means the digits were accepted; the mask is set beforehand so that they are
  // reported.
  ASSERT_EQ(simboard::Dtmf(2, "2#"), "");
  simtest::SeenEvent digit;
  ASSERT_TRUE(EventLog::Get().WaitFor(dsp, DCBEV_DIGIT, &digit));
  ASSERT_EQ(digit.data.size(), sizeof(DCB_DIGITS));
  DCB_DIGITS d;
  std::memcpy(&d, digit.data.data(), sizeof d);
  // The check macros take their arguments by reference, which cannot bind to packed fields, so the
  // values are copied out first.
  int32_t confid = d.confid, sender = d.chan_num;  // the struct is packed
  EXPECT_EQ(confid, conf);
  EXPECT_EQ(sender, members[1].chan_num);
  // The first event carries just the first digit, although two were sent in one go.
  EXPECT_STREQ(d.digits, "2");
  ASSERT_TRUE(simtest::Eventually([] { return simboard::Received("dxxxB1C3").size() >= 1600; }))
      << "the caller's DTMF reached channel 3 through the conference";
  MS_CDT talkers[4];
  int count = 0;
  ASSERT_EQ(dcb_getcnflist(dsp, conf, &count, talkers), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(dcb_delconf(dsp, conf), 0);
  // Deleting the conference again must fail, which shows that the first deletion really removed
  // it.
  EXPECT_EQ(dcb_delconf(dsp, conf), -1);
  EXPECT_EQ(ATDV_LASTERR(dsp), E_MSBADCONF);
  sr_dishdlr(dsp, DCBEV_DIGIT, EventLog::Handler);
  dcb_close(dsp);
}

TEST_F(Bus, CnfPartiesJoinConferencesAndConnectToChannels) {
  Configure("[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\n[Board2]\nKind=conference\nStyle=cnf\nConferences=2\nParties=4\n");
  for (int c = 0; c < 4; ++c) ch[c] = dx_open(("dxxxB1C" + std::to_string(c + 1)).c_str(), 0);
  int board = cnf_OpenEx("cnfB1", nullptr, nullptr, 0);
  ASSERT_GE(board, 0);
  // Set for any device, because the conference and party handles do not exist yet, and before they
  // are opened so that their events are caught.
  ASSERT_EQ(sr_enbhdlr(EV_ANYDEV, EV_ANYEVT, EventLog::Handler), 0);
  // The handle comes back at once; the event that completes the opening is raised on the board and
  // carries the same handle, as checked below.
  int conf = cnf_OpenConference(board, nullptr, nullptr, nullptr);
  int a = cnf_OpenParty(board, nullptr, nullptr, nullptr);
  int b = cnf_OpenParty(board, nullptr, nullptr, nullptr);
  simtest::SeenEvent opened;
  ASSERT_TRUE(EventLog::Get().WaitFor(board, CNFEV_OPEN_CONF, &opened));
  CNF_OPEN_INFO info;
  std::memcpy(&info, opened.data.data(), sizeof info);
  EXPECT_EQ(info.nDeviceHandle, conf);
  int parties[2] = {a, b};
  CNF_PARTY_INFO list{CNF_LIST_VERSION, 2, parties};
  ASSERT_EQ(cnf_AddParty(conf, &list, nullptr), 0);
  simtest::SeenEvent added;
  ASSERT_TRUE(EventLog::Get().WaitFor(conf, CNFEV_ADD_PARTY, &added));
  // The repeated request is accepted by the call itself. The refusal arrives later as an event
  // with the failed bit added to its code.
  ASSERT_EQ(cnf_AddParty(conf, &list, nullptr), 0);
  ASSERT_TRUE(EventLog::Get().WaitFor(conf, CNFEV_ADD_PARTY | CNFEV_FAILED)) << "already in the conference";
  // Channel 1 talks to party a, channel 2 to party b: channel 2 hears channel 1.
  ASSERT_EQ(dev_Connect(a, ch[0], DM_FULLDUP, EV_ASYNC), 0);
  // Full duplex joins both directions, so each channel talks into its party and hears the mix made
  // for it.
  ASSERT_EQ(dev_Connect(b, ch[1], DM_FULLDUP, EV_ASYNC), 0);
  ASSERT_TRUE(EventLog::Get().WaitFor(a, DMEV_CONNECT));
  simboard::ClearCaptures();
  Play(ch[0], Pattern(1600, 24));
  ASSERT_TRUE(EventLog::Get().WaitFor(ch[0], TDX_PLAY));
  // 1,600 bytes are the whole play, 0.2 s of audio.
  ASSERT_TRUE(simtest::Eventually([] { return simboard::Received("dxxxB1C2").size() >= 1600; }));
  EXPECT_TRUE(simboard::Received("dxxxB1C1").empty()) << "a party does not hear itself";
  ASSERT_EQ(dev_Disconnect(b, EV_ASYNC), 0);
  ASSERT_TRUE(EventLog::Get().WaitFor(b, DMEV_DISCONNECT));
  // TearDown removes only the handlers set per channel, so this one is taken off here.
  sr_dishdlr(EV_ANYDEV, EV_ANYEVT, EventLog::Handler);
  cnf_Close(board, nullptr);
}

}  // namespace
