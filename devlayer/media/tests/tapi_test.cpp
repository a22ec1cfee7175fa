// TAPI lines over the simulated line library: the scanners' profile entries,
// an answered call with play and keyed digits, placed calls, aborts, the
// reply table, call information and event texts.
#include <cstring>
#include <map>
#include <string>

#include "mediadev_support.h"
#include "platform/dynlib.h"
#include "platform/ini.h"
#include "sim/tapi_scenario.h"
#include "../../core/tests/sim_libs.h"
#include "velim/devmgr.h"
#include "velim/profile.h"
#include "tapievent.h"
#include "tapimedia.h"
#include "tapiscanner.h"
#include "tapitrunk.h"

using namespace mediatest;
using devtest::PumpUntil;

namespace {

// Control functions that the simulated TAPI32.DLL exports beside the line API. Taking each pointer
// type with decltype from the declarations in sim/tapi_scenario.h makes a changed signature a
// compile error here instead of a bad call at run time.
struct Scenario {
  decltype(&simtapi_set_lines) setLines;
  decltype(&simtapi_set_line) setLine;
  decltype(&simtapi_offer) offer;
  decltype(&simtapi_hangup) hangup;
  decltype(&simtapi_digits) digits;
  decltype(&simtapi_set_dial_result) setDialResult;
  decltype(&simtapi_last_call) lastCall;
  decltype(&simtapi_calls) calls;
  decltype(&simtapi_reset) reset;
};
// Shared by both fixtures. As a namespace-scope object it starts zeroed, so a null member means
// that BindScenario did not get that far.
Scenario sim;

// F is deduced from the member passed in, so the cast takes the exact signature of that member. A
// failed ASSERT leaves just this function; BindScenario goes on to the next name.
template <class F>
void Bind(HMODULE lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(GetProcAddress(lib, name));
  ASSERT_NE(fn, nullptr) << name;
}

// The scenario functions of the simulated line library, found first on the path.
void BindScenario() {
  // Has to come before LoadLibrary: the search order is consulted at load time, and a module
  // already loaded under this name would simply be returned again.
  velimtest::UseSimLibsFirst();
  // The handle is not released, which keeps the bound pointers valid for the rest of the run.
  HMODULE lib = LoadLibrary("TAPI32.DLL");
  ASSERT_NE(lib, nullptr);
  Bind(lib, "simtapi_set_lines", sim.setLines);
  Bind(lib, "simtapi_set_line", sim.setLine);
  Bind(lib, "simtapi_offer", sim.offer);
  Bind(lib, "simtapi_hangup", sim.hangup);
  Bind(lib, "simtapi_digits", sim.digits);
  Bind(lib, "simtapi_set_dial_result", sim.setDialResult);
  Bind(lib, "simtapi_last_call", sim.lastCall);
  Bind(lib, "simtapi_calls", sim.calls);
  Bind(lib, "simtapi_reset", sim.reset);
}

// One byte per sample at 8000 samples a second, so the 4000 bytes played below last half a second.
const CDataFormat kLinear8(CODING_Linear, 8000, 8, 1);

class Tapi : public MediaFixture {
 protected:
  // Hides the static function of the same name in MediaFixture, so the base version has to be
  // called by hand.
  static void SetUpTestSuite() {
    MediaFixture::SetUpTestSuite();
    BindScenario();
  }

  void SetUp() override {
    MediaFixture::SetUp();
    // If binding failed in the suite setup, this stops the test before a null pointer is called.
    ASSERT_NE(sim.reset, nullptr);
    // The library stays loaded between tests, so lines, calls and the call log of the previous
    // test would otherwise carry over.
    sim.reset();
    manager.techs[TECHTYPE_TapiTrunk] = {RESTYPE_Trunk, 4, 4};
    manager.techs[TECHTYPE_TapiMedia] = {RESTYPE_Media, 12, 4};
    // Sends the wave device to files in the test's own directory. What the media device plays can
    // then be read back from out.wav.
    for (auto [key, value] : {std::pair<const char*, std::string>{"Backend", "file"},
                              {"OutputFile", Path("out.wav")}, {"InputFile", Path("in.wav")}})
      WritePrivateProfileString("WaveDevice", key, value.c_str(), "Velim.INI");
  }

  // Line 0 as the scanners describe it: trunk 0 and media 0 listening to each other.
  void LineEntries(int mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE) {
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_TapiTrunk, 0, REGID_TAPILineDeviceId, 0));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_TapiTrunk, 0, REGID_TAPIMediaModes, mediaModes));
    // A fixed connection is stored once per direction, so both devices need an entry naming the
    // other as partner.
    ASSERT_TRUE(CTechScanner::SetFixedListen(profile, TECHTYPE_TapiTrunk, 0, TECHTYPE_TapiMedia, 0));
    ASSERT_TRUE(CTechScanner::SetFixedListen(profile, TECHTYPE_TapiMedia, 0, TECHTYPE_TapiTrunk, 0));
  }

  // The order matters: the profile entries come first because opening reads them, then the media
  // device, then the trunk that listens to it. Incoming calls are enabled last, once the trunk is
  // idle and connected to its media.
  void OpenLine() {
    LineEntries();
    media = OpenDevice<CTapiMedia>(0, &mediaClient);
    ASSERT_NE(media, nullptr);
    trunk = OpenDevice<CTapiTrunk>(0);
    ASSERT_NE(trunk, nullptr);
    ASSERT_EQ(trunk->GetState(), DEVSTATE_Idle);
    bool pending = false;
    ASSERT_TRUE(trunk->ListenTo(TECHTYPE_TapiMedia, 0, &pending));
    ASSERT_TRUE(trunk->EnableIncomingCalls());
  }

  // State changes arrive as events, so the wait has to pump them; a plain sleep would see no
  // change. Gives false if the state is not reached within the limit.
  bool WaitTrunk(DEVSTATE s) { return PumpUntil([&] { return trunk->GetState() == s; }, 5000); }

  // An answered call from 5551234 ("Alice") to 800.
  HCALL Answered() {
    // EXPECT is used in this helper because the ASSERT macros return without a value and do not
    // compile in a function that returns a handle.
    HCALL call = sim.offer(0, "5551234", "Alice", "800");
    EXPECT_NE(call, 0u);
    EXPECT_TRUE(WaitTrunk(DEVSTATE_InboundRinging));
    EXPECT_TRUE(trunk->Accept());
    EXPECT_TRUE(WaitTrunk(DEVSTATE_Connected));
    return call;
  }

  // Copies the log, so the text held by a test does not change with later line calls. Entries have
  // the form name(arguments)=result, one per line.
  std::string Calls() { return sim.calls(); }

  // Separate from the fixture's monitor, so that state changes of the media device do not mix with
  // those of the trunk that SeenStates reads.
  devtest::RecordingMonitor mediaClient;
  CTapiMedia* media = nullptr;
  CTapiTrunk* trunk = nullptr;
};

TEST_F(Tapi, ScannersDescribeTheLines) {
  sim.setLines(3);
  // The two mode bits are 4 and 8, which is why the table below expects 12 for this line and 4 or
  // 8 for the others.
  sim.setLine(0, "Modem A", "SimTSP", LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_AUTOMATEDVOICE,
              SIMTAPI_WAVEINOUT);
  // An empty line name makes the scanner build a description from the line number, here "TapiID1".
  // The empty provider name is stored as it is.
  sim.setLine(1, "", "", LINEMEDIAMODE_INTERACTIVEVOICE, SIMTAPI_NOWAVE);
  sim.setLine(2, "Card B", "Other TSP", LINEMEDIAMODE_AUTOMATEDVOICE, SIMTAPI_WAVESPLIT);
  CTechProfile scanned;
  CTapiTrunkScanner trunks;
  CTapiMediaScanner medias;
  ASSERT_TRUE(trunks.Scan(scanned));
  ASSERT_TRUE(medias.Scan(scanned));

  // Reads an integer entry and fails the test if it is absent. The -1 start value keeps a missing
  // entry from passing as a valid 0.
  auto Int = [&](TECHTYPE t, int i, REGID id) {
    int v = -1;
    EXPECT_TRUE(scanned.GetDevInt(t, i, id, &v)) << t << ":" << i << " " << id;
    return v;
  };
  auto Str = [&](TECHTYPE t, int i, REGID id) {
    char text[128] = {};
    int needed = 0;
    return scanned.GetDevStr(t, i, id, text, sizeof text, &needed) ? std::string(text) : std::string("<none>");
  };
  // Expected profile content of one scanned device. A negative waveIn marks a line without wave
  // devices, for which the loop skips the wave checks.
  struct Row {
    TECHTYPE tech;
    int index, line, modes;
    const char* description;
    const char* provider;
    int waveIn, waveOut;
    TECHTYPE partner;
    int partnerIndex;
  };
  const Row rows[] = {
      {TECHTYPE_TapiTrunk, 0, 0, 12, "Modem A", "SimTSP", 0, 1, TECHTYPE_TapiMedia, 0},
      {TECHTYPE_TapiTrunk, 1, 1, 4, "TapiID1", "", -1, -1, TECHTYPE_Undefined, 0},
      {TECHTYPE_TapiTrunk, 2, 2, 8, "Card B", "Other TSP", 4, 5, TECHTYPE_TapiMedia, 1},
      {TECHTYPE_TapiMedia, 0, 0, 12, "Modem A", "SimTSP", 0, 1, TECHTYPE_TapiTrunk, 0},
      {TECHTYPE_TapiMedia, 1, 2, 8, "Card B", "Other TSP", 4, 5, TECHTYPE_TapiTrunk, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.tech) + ":" + std::to_string(r.index));
    EXPECT_EQ(Int(r.tech, r.index, REGID_TAPILineDeviceId), r.line);
    EXPECT_EQ(Int(r.tech, r.index, REGID_TAPIMediaModes), r.modes);
    EXPECT_EQ(Str(r.tech, r.index, REGID_Description), r.description);
    EXPECT_EQ(Str(r.tech, r.index, REGID_TAPIProviderName), r.provider);
    if (r.waveIn < 0) {
      // Int expects the entry to exist, so a trunk without audio must still have a listen type,
      // just not the fixed one.
      EXPECT_NE(Int(r.tech, r.index, REGID_ListenType), LISTENTYPE_Fixed) << "no wave, no listen";
      continue;
    }
    EXPECT_EQ(Int(r.tech, r.index, REGID_WaveInId), r.waveIn);
    EXPECT_EQ(Int(r.tech, r.index, REGID_WaveOutId), r.waveOut);
    EXPECT_EQ(Int(r.tech, r.index, REGID_ListenType), LISTENTYPE_Fixed);
  }
  int count = 0;
  // The counts are stored per technology and have to match the numbers of entries: three trunks,
  // two media devices.
  ASSERT_TRUE(scanned.GetTechInt(TECHTYPE_TapiTrunk, REGID_DevCount, &count));
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(scanned.GetTechInt(TECHTYPE_TapiMedia, REGID_DevCount, &count));
  EXPECT_EQ(count, 2);
  // Searched for rather than compared whole, because two scanners have written to the same log.
  EXPECT_NE(Calls().find("lineInitializeEx(\"Halvern Velim(TM) Resource Manager\", 0x20002)=0"), std::string::npos);
  EXPECT_NE(Calls().find("lineOpen(1, 0x2, 0x0)=0"), std::string::npos) << "monitor privilege";
}

// Follows one call from offer to hang-up: caller data while ringing, playing and digit collection
// while connected, then the clean-up after the far end leaves.
TEST_F(Tapi, AnAnsweredCallPlaysCollectsDigitsAndHangsUp) {
  OpenLine();
  // Opening the line has already recorded changes, so the sequence check at the end starts from
  // this position.
  const size_t before = monitor.changes.size();
  HCALL call = sim.offer(0, "5551234", "Alice", "800");
  ASSERT_TRUE(WaitTrunk(DEVSTATE_InboundRinging));
  char text[80];
  int len = 0;
  bool ani = false, name = false, dnis = false;
  ASSERT_TRUE(trunk->IsANIAvailable(&ani, &name));
  ASSERT_TRUE(trunk->IsDNISAvailable(&dnis));
  EXPECT_TRUE(ani && name && dnis);
  ASSERT_TRUE(trunk->GetANI(text, sizeof text, &len));
  EXPECT_STREQ(text, "5551234");
  // The length counts the terminating zero: seven digits give 8.
  EXPECT_EQ(len, 8);
  ASSERT_TRUE(trunk->GetDNIS(text, sizeof text, &len));
  EXPECT_STREQ(text, "800");
  ASSERT_TRUE(trunk->GetCallerName(text, sizeof text, &len));
  EXPECT_STREQ(text, "Alice");

  ASSERT_TRUE(trunk->Accept());
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  // Digit detection has to be running once the call is connected. The search stops after 0x
  // because the call handle differs from run to run.
  EXPECT_NE(Calls().find("lineMonitorDigits(0x" ), std::string::npos);

  // A constant value that differs from 8-bit silence, so that missing audio would show in the
  // comparison.
  const Bytes pcm(4000, 0x60);
  WriteBytes("prompt.raw", pcm);
  {
    CStream* s = nullptr;
    ASSERT_TRUE(CStreamMgr::OpenFile(&s, Path("prompt.raw").c_str(), FILETYPE_Raw, kLinear8, false));
    // Keeps the stream open to the end of this block, which is after the media device has gone
    // idle. Play returns earlier, while the stream is still being read.
    StreamRef ref{s};
    ASSERT_TRUE(media->Play(*s, ""));
    ASSERT_TRUE(PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }, 10000));
  }
  Bytes out = ReadBytes("out.wav");
  // A plain WAV header takes 44 bytes, so 4044 bytes mean that every sample was written once and
  // nothing was added.
  ASSERT_EQ(out.size(), 44 + pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin() + 44)) << "the played audio reached the line";

  // Three digits are requested and three are sent, so the count is reached with '#', which is kept
  // in the buffer like any other digit.
  ASSERT_TRUE(media->GetDigits(3, 10, 0, ""));
  ASSERT_TRUE(sim.digits(call, "12#"));
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }, 5000));
  char digits[16] = {};
  ASSERT_TRUE(media->GetDigitBuffer(digits, sizeof digits, &len));
  EXPECT_STREQ(digits, "12#");

  ASSERT_TRUE(sim.hangup(call));
  // A hang-up by the far end does not free the trunk. It stays in this state until Disconnect
  // releases the call.
  ASSERT_TRUE(WaitTrunk(DEVSTATE_RemoteDisconnected));
  ASSERT_TRUE(trunk->Disconnect());
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Idle));
  // Back in Idle there must be neither a call handle nor a request still waiting for its reply, or
  // the next call would start from stale data.
  EXPECT_EQ(trunk->GetCall(), 0u);
  EXPECT_EQ(trunk->ReplyCount(), 0);
  // Collapses neighbouring repeats: Connected, Connected, Idle becomes Connected, Idle. The order
  // of different states is still checked strictly.
  std::vector<DEVSTATE> seen;
  for (DEVSTATE s : SeenStates(before))
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<DEVSTATE>{DEVSTATE_InboundRinging, DEVSTATE_Connected, DEVSTATE_RemoteDisconnected,
                                         DEVSTATE_Idle}));
  EXPECT_NE(Calls().find("lineDeallocateCall(0x"), std::string::npos);
}

// Each case pairs a line result with the trunk state it must lead to. A busy line gives NoConnect
// with call progress requested (5550001) but Connected without it (5550003), since the trunk then
// does not judge the outcome. An empty number is dialled as a single comma.
TEST_F(Tapi, PlacedCalls) {
  OpenLine();
  struct Case {
    const char* number;
    bool cpa;
    uint32_t result;
    DEVSTATE end;
    const char* dialled;
  };
  const Case cases[] = {
      {"5550000", true, LINECALLSTATE_CONNECTED, DEVSTATE_Connected, "lineMakeCall(\"5550000\")"},
      {"", true, LINECALLSTATE_CONNECTED, DEVSTATE_Connected, "lineMakeCall(\",\")"},
      {"5550001", true, LINECALLSTATE_BUSY, DEVSTATE_NoConnect, "lineMakeCall(\"5550001\")"},
      {"5550002", true, LINECALLSTATE_DISCONNECTED, DEVSTATE_NoConnect, "lineMakeCall(\"5550002\")"},
      {"5550003", false, LINECALLSTATE_BUSY, DEVSTATE_Connected, "lineMakeCall(\"5550003\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Has to be set before Call, because the simulated line takes its outcome from here.
    sim.setDialResult(0, c.result);
    ASSERT_TRUE(trunk->Call(c.number, c.cpa));
    ASSERT_TRUE(WaitTrunk(c.end));
    // The condition is never true, so this pumps for the whole period and gives late call states a
    // chance to do harm before the state is checked again.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(trunk->GetState(), c.end) << "later call states change nothing";
    // The log grows over the whole loop, so the cases use different numbers to keep an earlier
    // entry from satisfying a later search.
    EXPECT_NE(Calls().find(c.dialled), std::string::npos);
    // NoConnect needs a Disconnect as well; the next Call starts from Idle.
    ASSERT_TRUE(trunk->Disconnect());
    ASSERT_TRUE(WaitTrunk(DEVSTATE_Idle));
  }
}

// Making a call is asynchronous: the request returns at once and the handle arrives with its
// reply. An abort in between has nothing to drop yet, so it must be remembered and carried out
// when the reply comes.
TEST_F(Tapi, AnAbortBeforeTheCallHandleDropsItAtTheReply) {
  OpenLine();
  // Cleared so that the check at the end covers just the errors raised from here on.
  probe->lastNumber = 0;
  ASSERT_TRUE(trunk->Call("5550000", true));
  ASSERT_EQ(trunk->GetCall(), 0u) << "the handle comes with the reply";
  ASSERT_TRUE(trunk->Abort());
  // This wait pumps the reply. The drop found in the log afterwards shows that the late handle was
  // used and not lost.
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Idle));
  EXPECT_NE(Calls().find("lineDrop(0x"), std::string::npos);
  EXPECT_EQ(trunk->GetCall(), 0u);
  EXPECT_EQ(trunk->ReplyCount(), 0);
  EXPECT_EQ(LastError(), 0) << LastText();
}

TEST_F(Tapi, ASecondOfferedCallResetsTheTrunk) {
  OpenLine();
  Answered();
  // Clears text left by earlier errors, which could otherwise end the wait below too soon.
  probe->lastText[0] = 0;
  ASSERT_NE(sim.offer(0, "5559999", "", ""), 0u);
  ASSERT_TRUE(PumpUntil([&] { return LastText().find("Overlapping call") != std::string::npos; }, 5000))
      << LastText();
  // The same message has to carry both the cause and the reset that it led to.
  EXPECT_NE(LastText().find("ResetOnBadState("), std::string::npos) << LastText();
}

TEST_F(Tapi, TheSeventeenthOutstandingRequestIsRefused) {
  OpenLine();
  // Distinct request ids, so each takes an entry of its own until the table is full. The next id
  // must be refused without displacing one of them.
  for (int i = 0; i < CTapiTrunk::kMaxReplies; ++i) ASSERT_TRUE(trunk->AddReply(1000 + i, 1));
  EXPECT_FALSE(trunk->AddReply(2000, 1));
  ExpectError("TapiTrunk", 24, "'Internal tech. error' CTapiTrunk::AddReply, overflow");
}

TEST_F(Tapi, ALongCallerIdIsCutAndTerminated) {
  OpenLine();
  sim.offer(0, "0123456789012345", "", "");
  ASSERT_TRUE(WaitTrunk(DEVSTATE_InboundRinging));
  char text[8];
  // Filling the buffer makes a missing terminator visible, because the comparison below would run
  // on into the x characters.
  std::memset(text, 'x', sizeof text);
  int len = 0;
  ASSERT_TRUE(trunk->GetANI(text, sizeof text, &len));
  EXPECT_STREQ(text, "0123456");
  // Seven characters and the zero fit into the 8 bytes, while the length reports what the whole
  // number needs: 16 digits plus 1. A caller can use it to notice the cut.
  EXPECT_EQ(len, 17);
  // Each flag starts at the opposite of its expected value, so an answer that was not written
  // fails the test.
  bool ani = false, name = true;
  ASSERT_TRUE(trunk->IsANIAvailable(&ani, &name));
  EXPECT_TRUE(ani);
  EXPECT_FALSE(name);
}

// The open path follows each failure with its own hint, so the failure is
// seen in what reached the line library.
TEST_F(Tapi, OpenFailuresLeaveNoLineApplication) {
  struct Case {
    int modes;
    int lines;
    const char* calls;
  };
  // Without media modes the open stops before the first line API call, so the log stays empty.
  // With a mode but no lines the library has been initialised, and the shutdown must follow.
  const Case cases[] = {
      {0, 1, ""},
      {LINEMEDIAMODE_INTERACTIVEVOICE, 0,
       "lineInitializeEx(\"Halvern Velim(TM) Resource Manager\", 0x30000)=0\nlineShutdown()=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modes);
    // Empties the log for each case, which is what allows the exact comparison below.
    sim.reset();
    sim.setLines(c.lines);
    LineEntries(c.modes);
    const int errors = probe->errors;
    // Created directly, because this open is meant to fail. The test owns the device and deletes
    // it at the end of the case.
    auto* dev = new CTapiTrunk();
    // The failure may show at once or while events run. If Open returns false, the && skips the
    // wait; otherwise the device must not become idle within the limit.
    EXPECT_FALSE(dev->Open(0, &monitor) && PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 300));
    EXPECT_GT(probe->errors, errors);
    EXPECT_EQ(Calls(), c.calls);
    delete dev;
  }
}

TEST_F(Tapi, UnsupportedCommands) {
  OpenLine();
  EXPECT_FALSE(trunk->Block());
  ExpectError("TapiTrunk", 12, "'Not supported' TAPI does not support Block");
  // Hold is valid in a call, so one is answered first. The refusal then comes from the TAPI trunk
  // itself and not from the state check.
  Answered();
  EXPECT_FALSE(trunk->Hold());
  ExpectError("TapiTrunk", 27, "Hold not implemented");
}

// Scan monitor that keeps the device count per technology and ignores the other callbacks.
class QuietScan : public CScanMonitor {
 public:
  void OnScanStart() override {}
  void OnTechScanStart(TECHTYPE) override {}
  void OnTechScanEnd(TECHTYPE tech, int count) override { counts[tech] = count; }
  void OnTechSkipped(TECHTYPE) override {}
  void OnScanEnd() override {}
  std::map<TECHTYPE, int> counts;
};

// The whole path: the scanners write the profile, the device manager opens
// the line's trunk and media by resource, and a call is answered.
class TapiManager : public ::testing::Test {
 protected:
  // This fixture does not derive from MediaFixture, so it installs the error probe and binds the
  // simulated library itself.
  static void SetUpTestSuite() {
    probe = velimtest::InstallTestClient();
    BindScenario();
  }
  void SetUp() override {
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(sim.reset, nullptr);
    CDevMgr::ShutdownHACK();
    // The INI file and the profile go into a directory of this test, so that the saved scan result
    // does not touch another test's profile.
    windir = velimtest::UsePrivateDirs("tapimgr");
    velimtest::WriteFile(windir + "/Velim.INI",
                         "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n[WaveDevice]\n"
                         "Backend=file\nOutputFile=" + windir + "/out.wav\nInputFile=" + windir + "/in.wav\n");
    // Profile store, router groups and scanner registry are shared by the whole process. They are
    // cleared after the new INI file is written and before the test uses the profile.
    DestroyProfileStore();
    ResetRouterGroups();
    CScanMgr::Reset();
    sim.reset();
  }
  void TearDown() override {
    // The trunk goes first because it listens to the media device. Null entries are skipped, so a
    // test that stopped early is cleaned up too.
    for (CDev* dev : {trunk, media})
      if (dev) CDevMgr::Close(*dev);
    // Gives the closes time to finish through their events before the manager is shut down.
    PumpUntil([] { return false; }, 100);
    CDevMgr::ShutdownHACK();
    CScanMgr::Reset();
    ResetRouterGroups();
    DestroyProfileStore();
  }

  // Opens a free device of the given resource type and waits until it is idle. noneFree starts as
  // true, so the manager has to clear it.
  CDev* OpenFirst(RESTYPE res) {
    CDev* dev = nullptr;
    bool noneFree = true;
    EXPECT_TRUE(CDevMgr::Open(DEVOPENPARAMS{20, res, 0, 3, &client}, &dev, &noneFree)) << probe->lastText;
    EXPECT_FALSE(noneFree);
    if (dev) {
      EXPECT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 3000));
    }
    return dev;
  }

  static inline ClientProbe* probe = nullptr;
  std::string windir;
  devtest::RecordingMonitor client;
  CDev* trunk = nullptr;
  CDev* media = nullptr;
};

TEST_F(TapiManager, ScannedLineAnswersACall) {
  sim.setLines(2);
  sim.setLine(0, "", "", LINEMEDIAMODE_INTERACTIVEVOICE, SIMTAPI_NOWAVE);  // a trunk without audio comes first
  QuietScan monitor;
  CTapiTrunkScanner trunks;
  CTapiMediaScanner medias;
  CTechProfile scanned;
  ASSERT_TRUE(CScanMgr::RegisterScanner(trunks, monitor));
  ASSERT_TRUE(CScanMgr::RegisterScanner(medias, monitor));
  ASSERT_TRUE(CScanMgr::Scan(scanned, monitor)) << probe->lastText;
  // The manager works from the stored profile, so the scan result has to be saved before the first
  // open.
  ASSERT_TRUE(scanned.Save());
  EXPECT_EQ(monitor.counts[TECHTYPE_TapiTrunk], 2);
  EXPECT_EQ(monitor.counts[TECHTYPE_TapiMedia], 1);

  media = OpenFirst(RESTYPE_Media);
  ASSERT_NE(media, nullptr);
  // Proves the concrete class, on which the static_cast further down relies.
  ASSERT_NE(dynamic_cast<CTapiMedia*>(media), nullptr);
  // The range 1 to 1 admits just the second trunk, the one whose line has audio.
  DEVOPENPARAMS second{20, RESTYPE_Trunk, 1, 1, &client};
  bool noneFree = true;
  CDev* dev = nullptr;
  ASSERT_TRUE(CDevMgr::Open(second, &dev, &noneFree)) << probe->lastText;
  // Stored in the fixture before the next assertion, so that TearDown closes the device even if
  // one of them fails.
  trunk = dev;
  auto* line = dynamic_cast<CTapiTrunk*>(trunk);
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return line->GetState() == DEVSTATE_Idle; }, 3000));
  bool pending = false;
  ASSERT_TRUE(line->ListenTo(TECHTYPE_TapiMedia, 0, &pending)) << probe->lastText;
  ASSERT_TRUE(line->EnableIncomingCalls());

  HCALL call = sim.offer(1, "5551234", "", "800");
  ASSERT_NE(call, 0u);
  ASSERT_TRUE(PumpUntil([&] { return line->GetState() == DEVSTATE_InboundRinging; }, 3000));
  ASSERT_TRUE(line->Accept());
  ASSERT_TRUE(PumpUntil([&] { return line->GetState() == DEVSTATE_Connected; }, 3000));
  auto* wave = static_cast<CTapiMedia*>(media);
  ASSERT_TRUE(wave->GetDigits(2, 10, 0, ""));
  ASSERT_TRUE(sim.digits(call, "42"));
  ASSERT_TRUE(PumpUntil([&] { return wave->GetState() == DEVSTATE_Idle; }, 3000));
  char digits[8] = {};
  int length = 0;
  ASSERT_TRUE(wave->GetDigitBuffer(digits, sizeof digits, &length));
  EXPECT_STREQ(digits, "42");
  ASSERT_TRUE(sim.hangup(call));
  ASSERT_TRUE(PumpUntil([&] { return line->GetState() == DEVSTATE_RemoteDisconnected; }, 3000));
  ASSERT_TRUE(line->Disconnect());
  ASSERT_TRUE(PumpUntil([&] { return line->GetState() == DEVSTATE_Idle; }, 3000));
}

// Checks the text built for each message type, mixing known codes with unknown ones, which must
// fall back to hexadecimal instead of failing.
TEST(TapiEvent, DescribesEachMessage) {
  struct Case {
    CTapiEvent event;
    const char* text;
  };
  // The values in braces are the handle, the message, an instance value and three parameters. The
  // unknown reply code 0x80000031 is shown both ways, as its signed 32-bit value is -2147483599.
  const Case cases[] = {
      {{0x101, LINE_CALLSTATE, 0, LINECALLSTATE_OFFERING, 0, 4}, "TAPI hCall=0x101 LINECALLSTATE_OFFERING Detail=0x0 Priv=0x4"},
      {{0x101, LINE_CALLSTATE, 0, 0x10000, 1, 0}, "TAPI hCall=0x101 LINECALLSTATE_0x10000 Detail=0x1 Priv=0x0"},
      {{0x101, LINE_CALLINFO, 0, 0x8000, 0, 0}, "TAPI hCall=0x101 LINE_CALLINFO LINECALLINFOSTATE_CALLERID"},
      {{0x101, LINE_GATHERDIGITS, 0, 0x40, 0, 0}, "TAPI hCall=0x101 LINE_GATHERDIGITS LINEGATHERTERM_0x40"},
      {{0x101, LINE_MONITORDIGITS, 0, '7', LINEDIGITMODE_DTMF, 0}, "TAPI hCall=0x101 LINE_MONITORDIGITS digit=7 mode=0x2"},
      {{0, LINE_REPLY, 0, 5, 0, 0}, "TAPI LINE_REPLY ReqID=0x5 "},
      {{0, LINE_REPLY, 0, 5, 0x80000048, 0}, "TAPI LINE_REPLY ReqID=0x5 LINEERR_OPERATIONFAILED"},
      {{0, LINE_REPLY, 0, 5, static_cast<uint32_t>(-11), 0}, "TAPI LINE_REPLY ReqID=0x5 TAPIERR_DESTBUSY"},
      {{0, LINE_REPLY, 0, 5, 0x80000031, 0}, "TAPI LINE_REPLY ReqID=0x5 TapiErr0x80000031=-2147483599"},
      {{0x22, LINE_CLOSE, 0, 0, 0, 0}, "TAPI hDev=0x22 LINE_CLOSE"},
      {{0x22, 0x77, 0, 1, 2, 3}, "TAPI hDevOrCall=0x22 Msg=0x77 Parms=0x1 0x2 0x3"},
  };
  for (const Case& c : cases) {
    char text[128];
    int needed = 0;
    ASSERT_TRUE(c.event.Describe(text, sizeof text, &needed));
    EXPECT_STREQ(text, c.text);
    // The size includes the terminating zero.
    EXPECT_EQ(needed, static_cast<int>(std::strlen(c.text)) + 1);
    // With no room at all, the answer is a fixed 128 and not the exact length of the text.
    ASSERT_TRUE(c.event.Describe(text, 0, &needed));
    EXPECT_EQ(needed, 128);
  }
  CEvent* clone = nullptr;
  // The copy belongs to the caller, hence the delete below.
  ASSERT_TRUE(cases[0].event.Clone(&clone));
  int p[4];
  // Gives the message first and then its three parameters, so p[3] is the value that the text
  // shows as Priv.
  ASSERT_TRUE(clone->GetParams(&p[0], &p[1], &p[2], &p[3]));
  EXPECT_EQ(p[0], static_cast<int>(LINE_CALLSTATE));
  EXPECT_EQ(p[1], static_cast<int>(LINECALLSTATE_OFFERING));
  EXPECT_EQ(p[3], 4);
  delete clone;
}

}  // namespace
