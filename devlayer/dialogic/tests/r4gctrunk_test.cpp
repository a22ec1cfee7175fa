// The call-control trunk on the time slots of a simulated E1 span: open,
// events into the trunk, overlap DNIS, an outgoing call with call progress
// on the voice channel, blocking with a block time-out, the trunk list
// across availability, and the unblocked handler against trunks being freed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "gctrunk_fixture.h"
#include "r4dxmedia.h"
#include "platform/path.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "sim/gc_scenario.h"
#include "sim/srl_scenario.h"
#include "velim/enum_names.h"
#include "velim/r4gctrunkscanner.h"
#include "velim/scanmgr.h"
#include "vendor/voice.h"
#include "vendorapi/trace.h"

namespace {

using gctest::GcTrunk;
using namespace std::chrono_literals;

TEST_F(GcTrunk, OpensEachSlotToIdleOnceItsLineIsUnblocked) {
  ASSERT_EQ(simboard::GcBlock(Slot(1), true), "");
  CR4GcTrunk* up = OpenTrunk(0);
  ASSERT_NE(up, nullptr) << LastText();
  EXPECT_EQ(up->GetState(), DEVSTATE_Idle);
  EXPECT_STREQ(up->GetOpenString(), ":N_dtiB1T1:P_ISDN");
  EXPECT_EQ(up->GetKind(), CR4GcTrunk::kIsdn);

  auto* down = new CR4GcTrunk();
  ASSERT_TRUE(down->Open(1, &monitor)) << LastText();
  manager.open[{down->GetResType(), down->GetResIndex()}] = down;
  ASSERT_TRUE(WaitState(down, DEVSTATE_NetworkDown)) << DevStateToStr(down->GetState());
  ASSERT_EQ(simboard::GcBlock(Slot(1), false), "");
  EXPECT_TRUE(WaitState(down, DEVSTATE_Idle)) << DevStateToStr(down->GetState());
  EXPECT_EQ(GlobalCallState().openLineDevs, 2);
}

TEST_F(GcTrunk, OpenStringTooLongFailsBeforeAnyLibraryCall) {
  char out[kGcNameSize];
  int kind = 0;
  const std::string name(79 - 3 - 3 - 4, 'x');  // ":N_" + name + ":P_" + "ISDN" = 79
  EXPECT_TRUE(CR4GcTrunk::FormatOpenString(name.c_str(), "ISDN", out, kGcNameSize, &kind));
  EXPECT_EQ(std::strlen(out), 79u);
  EXPECT_FALSE(CR4GcTrunk::FormatOpenString((name + "y").c_str(), "ISDN", out, kGcNameSize, &kind));
  EXPECT_EQ(LastError(), FileToHelpIndex("R4GcTrunk", 10));
  ASSERT_TRUE(CR4GcTrunk::FormatOpenString("dkB1T1", "ss7", out, kGcNameSize, &kind));
  EXPECT_STREQ(out, ":L_SS7:N_dkB1T1:P_ss7");
  ASSERT_TRUE(CR4GcTrunk::FormatOpenString("iptB1T1", "H323", out, kGcNameSize, &kind));
  EXPECT_EQ(kind, CR4GcTrunk::kIp);
  ASSERT_TRUE(CR4GcTrunk::FormatOpenString("iptB1T1", "ISDN", out, kGcNameSize, &kind));
  EXPECT_EQ(kind, CR4GcTrunk::kIsdn);
}

// Events into an open, waiting trunk: each row brings the trunk where it
// wants it, sends its events and looks at state, sub-state and the last report.
TEST_F(GcTrunk, EventSequencesGiveStateSubStateAndReport) {
  struct Row {
    const char* name;
    std::function<void(CR4GcTrunk*)> before;
    std::vector<long> events;
    DEVSTATE state;
    DEVSUBSTATE subState;
    int report;  // 0: the last report is not looked at
  };
  const long kCrn = 0x7001;
  const Row rows[] = {
      // Going down turns incoming calls off (the trunk base), and they can
      // be turned on again only in Idle: the call is not taken.
      {"an offered call while the network is down is refused",
       [](CR4GcTrunk* t) {
         simboard::GcBlock("dtiB1T1", true);
         ASSERT_TRUE(WaitState(t, DEVSTATE_NetworkDown));
       },
       {GCEV_OFFERED}, DEVSTATE_NetworkDown, DEVSUBSTATE_None, FileToHelpIndex("R4GcTrunk", 94)},
      {"a task failure while calling ends in no connection",
       [this](CR4GcTrunk* t) {
         simboard::AnswerNext(1, "nodialtone");
         ASSERT_TRUE(t->Call("5551234", false)) << LastText();
       },
       {}, DEVSTATE_NoConnect, DEVSUBSTATE_None, 0},
      {"a line reset while a block waits out its time-out leaves the network down",
       [this](CR4GcTrunk* t) {
         SetInt(t, REGID_R4GcBlockTimeout, 3);
         simboard::GcBlock("dtiB1T1", true);
         ASSERT_TRUE(devtest::PumpUntil([&] { return t->GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending; }, 5000));
       },
       {GCEV_RESETLINEDEV}, DEVSTATE_NetworkDown, DEVSUBSTATE_None, 0},
      {"a service response without a parameter block is an error",
       [](CR4GcTrunk*) {}, {GCEV_SERVICERESP}, DEVSTATE_Idle, DEVSUBSTATE_None,
       FileToHelpIndex("R4GcTrunk", 236)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CR4GcTrunk* t = WaitingTrunk(0);
    ASSERT_NE(t, nullptr) << LastText();
    r.before(t);
    devtest::PumpUntil([&] { return false; }, 100);
    for (long type : r.events) ASSERT_TRUE(simboard::GcPost(Slot(0), type, kCrn));
    if (!r.events.empty()) {
      EXPECT_TRUE(devtest::PumpUntil([&] { return LastEventType(t) == r.events.back(); }, 5000));
    }
    EXPECT_TRUE(devtest::PumpUntil([&] { return t->GetState() == r.state && t->GetSubState() == r.subState; }, 5000))
        << DevStateToStr(t->GetState()) << " " << DevSubStateToStr(t->GetSubState());
    if (r.report) {
      EXPECT_EQ(LastError(), r.report) << LastText();
    }
    if (r.state == DEVSTATE_NoConnect) {
      bool connected = true, ringing = true;
      EXPECT_TRUE(t->GetCPAResult(&connected, &ringing));
      EXPECT_FALSE(connected || ringing);
    }
    manager.open.erase({t->GetResType(), t->GetResIndex()});
    delete t;
    simboard::Reset();
  }
}

TEST_F(GcTrunk, OverlapDnisArrivesInPartsUntilTheCountIsReached) {
  CR4GcTrunk* t = WaitingTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  SetInt(t, REGID_R4GcDNISDigitCount, 4);
  ASSERT_EQ(simboard::Ring(1, {"5551234", "12,34", "", false, 0}), "");
  ASSERT_TRUE(WaitState(t, DEVSTATE_InboundRinging)) << DevStateToStr(t->GetState());
  char dnis[32] = {}, ani[32] = {};
  int length = 0;
  ASSERT_TRUE(t->GetDNIS(dnis, sizeof dnis, &length));
  EXPECT_STREQ(dnis, "1234");
  ASSERT_TRUE(t->GetANI(ani, sizeof ani, &length));
  EXPECT_STREQ(ani, "5551234");

  ASSERT_TRUE(t->Accept());
  EXPECT_TRUE(WaitState(t, DEVSTATE_Connected));
  ASSERT_TRUE(t->Disconnect());
  EXPECT_TRUE(WaitState(t, DEVSTATE_Idle));
  EXPECT_EQ(simboard::Counts(1).answered, 1);
  EXPECT_EQ(simboard::Counts(1).completed, 1);
}

TEST_F(GcTrunk, DnisCountRefusesValuesOutsideItsRange) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr);
  for (int ok : {0, 127, 254, 255}) SetInt(t, REGID_R4GcDNISDigitCount, ok);
  for (int bad : {128, -1}) {
    bool pending = false;
    EXPECT_FALSE(t->SetInt(REGID_R4GcDNISDigitCount, bad, &pending));
    EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 14));
  }
}

TEST_F(GcTrunk, OutgoingCallWaitsForTheLibraryAfterTheVoiceChannelSaysConnected) {
  CR4GcTrunk* t = OpenTrunk(0);
  auto* voice = OpenDevice<CR4DxMedia>(0);
  ASSERT_NE(t, nullptr) << LastText();
  ASSERT_NE(voice, nullptr) << LastText();
  bool pending = false;
  ASSERT_TRUE(t->ListenTo(TECHTYPE_R4DxMedia, 0, &pending)) << LastText();
  ASSERT_TRUE(voice->ListenTo(TECHTYPE_R4GcTrunk, 0, &pending)) << LastText();
  devtest::PumpUntil([&] { return false; }, 50);
  const size_t from = monitor.changes.size();
  ASSERT_TRUE(t->Call("5551234", true)) << LastText();
  ASSERT_TRUE(devtest::PumpUntil([&] { return t->GetSubState() == DEVSUBSTATE_R4GcInMediaDialCPA; }, 5000))
      << "alerting starts call progress on the voice channel";
  ASSERT_TRUE(devtest::PumpUntil([&] { return t->GetSubState() == DEVSUBSTATE_None; }, 10000));
  EXPECT_EQ(t->GetState(), DEVSTATE_Calling) << "the voice channel said connected before the library did";
  EXPECT_TRUE(WaitState(t, DEVSTATE_Connected, 10000)) << DevStateToStr(t->GetState());
  bool connected = false, ringing = true;
  ASSERT_TRUE(t->GetCPAResult(&connected, &ringing));
  EXPECT_TRUE(connected);
  int type = 0;
  ASSERT_TRUE(t->GetInt(REGID_R4GcCPAConnectionType, &type, &pending)) << LastText();
  EXPECT_EQ(type, CON_PVD) << "the voice channel's analysis heard a voice";
  std::vector<DEVSTATE> seen;
  for (DEVSTATE s : SeenStates(from))
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  EXPECT_NE(std::find(seen.begin(), seen.end(), DEVSTATE_Connected), seen.end());
  EXPECT_EQ(simboard::Dialled(1), "5551234");
}

TEST_F(GcTrunk, BlockTimeOutRunsInScaledTimeAndAnUnblockCancelsIt) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  SetInt(t, REGID_R4GcBlockTimeout, 3);
  const int64_t start = simboard::Now();
  ASSERT_EQ(simboard::GcBlock(Slot(0), true), "");
  ASSERT_TRUE(devtest::PumpUntil([&] { return t->GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending; }, 5000));
  EXPECT_EQ(t->GetState(), DEVSTATE_Idle);
  ASSERT_TRUE(WaitState(t, DEVSTATE_NetworkDown, 10000));
  EXPECT_GE(simboard::Now() - start, 3000);

  ASSERT_EQ(simboard::GcBlock(Slot(0), false), "");
  ASSERT_TRUE(WaitState(t, DEVSTATE_Idle, 10000));
  const size_t from = monitor.changes.size();
  ASSERT_EQ(simboard::GcBlock(Slot(0), true), "");
  ASSERT_TRUE(devtest::PumpUntil([&] { return t->GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending; }, 5000));
  ASSERT_EQ(simboard::GcBlock(Slot(0), false), "");
  ASSERT_TRUE(devtest::PumpUntil([&] { return t->GetSubState() == DEVSUBSTATE_None; }, 5000));
  devtest::PumpUntil([&] { return false; }, 400);  // 8 s of simulated time
  EXPECT_EQ(t->GetState(), DEVSTATE_Idle);
  EXPECT_TRUE(SeenStates(from).empty()) << "an unblocking within the time-out changes no state";
}

TEST_F(GcTrunk, TheTrunkListDoesNotGrowWhenTheTrunkBecomesAvailableAgain) {
  CR4GcTrunk* t = OpenTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  EXPECT_EQ(CR4GcTrunk::ListedCount(t), 1);
  for (int round = 0; round < 3; ++round) {
    t->DoUnavailable();
    EXPECT_EQ(simboard::GcState(Slot(0)), "closed");
    ASSERT_TRUE(t->DoAvailable()) << LastText();
    EXPECT_NE(simboard::GcState(Slot(0)), "closed");
  }
  EXPECT_EQ(CR4GcTrunk::ListedCount(t), 1);
  manager.open.erase({t->GetResType(), t->GetResIndex()});
  delete t;
  EXPECT_EQ(CR4GcTrunk::ListedCount(t), 0);
}

// The board's trace records reach the trace file as long as the library
// made them, between a start and a stop.
TEST_F(GcTrunk, TraceEventsWriteTheBoardsRecordsBetweenStartAndStop) {
  CR4GcTrunk* t = WaitingTrunk(0);
  ASSERT_NE(t, nullptr) << LastText();
  bool pending = false;
  EXPECT_FALSE(t->SetStr(REGID_R4GcTraceEvents, "Begin", &pending));
  EXPECT_EQ(LastError(), Report("R4GcTrunkGS", 183));
  ASSERT_TRUE(t->SetStr(REGID_R4GcTraceEvents, "start", &pending)) << LastText();
  const std::string path = plat::WindowsDirFile("TraceEvt.dmt");
  auto contents = [&] {
    std::string text;
    plat::ReadWholeFile(path, text);
    return text;
  };
  ASSERT_EQ(simboard::Ring(1, {"5551234", "800", "", false, 0}), "");
  ASSERT_TRUE(WaitState(t, DEVSTATE_InboundRinging));
  ASSERT_TRUE(devtest::PumpUntil([&] { return !contents().empty(); }, 5000));
  const std::string started = contents();
  EXPECT_EQ(started.rfind("dtiB1T1 0x", 0), 0u) << started;
  EXPECT_EQ(started.back(), '\n') << "a record is written as long as it is, not padded";

  ASSERT_TRUE(t->SetStr(REGID_R4GcTraceEvents, "Stop", &pending)) << LastText();
  const size_t stopped = contents().size();
  ASSERT_TRUE(t->Accept());
  ASSERT_TRUE(WaitState(t, DEVSTATE_Connected));
  devtest::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(contents().size(), stopped);
}

TEST_F(GcTrunk, ScanOfAnE1SpanWritesThirtyTrunksThatOpenToIdle) {
  ASSERT_TRUE(profile.Create());
  CR4GcTrunkScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_R4GcTrunk, REGID_DevCount, &count));
  EXPECT_EQ(count, 30);
  char text[64];
  int needed = 0;
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4GcTrunk, 0, REGID_DevName, text, sizeof text, &needed));
  EXPECT_STREQ(text, "R4GcTrunkDTIB1T1");
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4GcTrunk, 29, REGID_DialogicDevName, text, sizeof text, &needed));
  EXPECT_STREQ(text, "dtiB1T30");
  ASSERT_TRUE(profile.GetDevStr(TECHTYPE_R4GcTrunk, 29, REGID_Protocol, text, sizeof text, &needed));
  EXPECT_STREQ(text, "ISDN") << "an E1 span signals on its D channel";
  int slot = -1;
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_R4GcTrunk, 4, REGID_ScBusTransmitSlot, &slot));
  EXPECT_EQ(slot, simboard::TransmitSlot("dtiB1T5"));

  std::vector<CR4GcTrunk*> trunks;
  for (int i = 0; i < count; ++i) {
    auto* t = new CR4GcTrunk();
    ASSERT_TRUE(t->Open(i, &monitor)) << LastText();
    manager.open[{t->GetResType(), t->GetResIndex()}] = t;
    trunks.push_back(t);
  }
  EXPECT_TRUE(devtest::PumpUntil(
      [&] { return std::all_of(trunks.begin(), trunks.end(), [](CDev* t) { return t->GetState() == DEVSTATE_Idle; }); },
      20000));
  EXPECT_EQ(GlobalCallState().openLineDevs, 30);
}

// The event thread's way through the unblocked handler, read from the vendor
// trace it writes: it has read its event, and it has looked the trunk up.
// The opener waits in its open until the handler has started; after the
// lookup the handler stops until the test has freed the trunk, or for a
// while when the freeing has to wait for the handler.
struct UnblockedHandlerSteps {
  std::mutex lock;
  std::condition_variable changed;
  std::thread::id owner = std::this_thread::get_id();
  bool started = false, freed = false;
};
std::atomic<UnblockedHandlerSteps*> g_unblockedSteps{nullptr};

// A line of the vendor trace, as a writer hook is handed it.
std::string TraceLine(const char* fmt, va_list ap) {
  char line[1024];
  std::vsnprintf(line, sizeof line, fmt, ap);
  return line;
}

int StepThroughUnblockedHandler(const char* fmt, ...) {
  UnblockedHandlerSteps* steps = g_unblockedSteps.load();
  if (!steps) return 0;
  va_list ap;
  va_start(ap, fmt);
  const std::string text = TraceLine(fmt, ap);
  va_end(ap);
  std::unique_lock<std::mutex> hold(steps->lock);
  if (std::this_thread::get_id() == steps->owner) {
    if (text.find("gc_OpenEx(") != text.npos) steps->changed.wait_for(hold, 10s, [&] { return steps->started; });
  } else if (text.find("sr_getevttype(") != text.npos) {
    steps->started = true;
    steps->changed.notify_all();
  } else if (text.find("gc_GetUsrAttr(") != text.npos) {
    steps->changed.wait_for(hold, 500ms, [&] { return steps->freed; });
  }
  return 0;
}

// The trunk is freed between the handler's lookup and its mark: the handler
// must not write into it (AddressSanitizer reports the write).
TEST_F(GcTrunk, TheUnblockedHandlerNeverMarksAFreedTrunk) {
  UnblockedHandlerSteps steps;
  const int word = SetDialogicAPILog(LOG_EXIT);
  const LOGWRITEF writer = LogWriter(), secondary = SecondaryWriter();
  g_unblockedSteps = &steps;
  SetLogWritef(StepThroughUnblockedHandler);
  SetLogSecondaryWritef(StepThroughUnblockedHandler);

  auto* trunk = new CR4GcTrunk();
  const bool opened = trunk->Open(0, &monitor);
  EXPECT_NE(simboard::GcState(Slot(0)), "closed");
  delete trunk;
  {
    std::lock_guard<std::mutex> hold(steps.lock);
    steps.freed = true;
    steps.changed.notify_all();
  }
  EXPECT_TRUE(simsrl_drain(5000));
  SetLogWritef(writer);
  SetLogSecondaryWritef(secondary);
  SetDialogicAPILog(word);
  g_unblockedSteps = nullptr;
  ASSERT_TRUE(opened) << LastText();
  EXPECT_TRUE(steps.started) << "the handler ran while the trunk opened";
}

// The line resets the trunk asks for, counted from the vendor trace.
std::atomic<int> g_lineResets{0};

int CountLineResets(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = TraceLine(fmt, ap);
  va_end(ap);
  if (text.find("gc_ResetLineDev(") != std::string::npos) ++g_lineResets;
  return 0;
}

// An unblocking can reach an opening trunk twice, through the handler its
// open installs and through its own. One reset answers both: a second one
// would complete on whatever call the trunk has started by then.
TEST_F(GcTrunk, AnUnblockingSeenTwiceWhileOpeningResetsTheLineOnce) {
  ASSERT_NE(OpenTrunk(1), nullptr) << "the libraries start, and set the trace, with the first open";
  const int word = SetDialogicAPILog(LOG_EXIT);
  const LOGWRITEF writer = SetLogWritef(CountLineResets);
  g_lineResets = 0;
  sr_hold();  // the open's handler misses the first unblocking; the trunk's own gets both
  auto* t = new CR4GcTrunk();
  const bool opened = t->Open(0, &monitor);
  if (opened) manager.open[{t->GetResType(), t->GetResIndex()}] = t;
  const bool posted = simboard::GcPost(Slot(0), GCEV_UNBLOCKED);
  sr_release();
  const bool idle = opened && WaitState(t, DEVSTATE_Idle);
  SetLogWritef(writer);
  SetDialogicAPILog(word);
  ASSERT_TRUE(opened) << LastText();
  ASSERT_TRUE(posted);
  ASSERT_TRUE(idle) << DevStateToStr(t->GetState());
  EXPECT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(g_lineResets, 1);
  ASSERT_TRUE(t->Call("5551234", false)) << LastText();
  ASSERT_TRUE(WaitLine(0, "alerting"));
  EXPECT_EQ(t->GetState(), DEVSTATE_Calling);
}

// Trunks open and close while another line keeps going blocked and
// unblocked: every open ends, whichever thread holds the GlobalCall lock
// when the handler runs, and the lines' events reach no freed trunk.
TEST_F(GcTrunk, TrunksOpenAndCloseWhileUnblockedEventsFire) {
  CR4GcTrunk* steady = OpenTrunk(1);
  ASSERT_NE(steady, nullptr) << LastText();
  std::atomic<bool> stop{false};
  std::thread toggler([&] {
    for (bool blocked = true; !stop; blocked = !blocked) {
      simboard::GcBlock(Slot(1), blocked);
      std::this_thread::sleep_for(200us);
    }
  });
  int opened = 0;
  for (int round = 0; round < 200; ++round) {
    auto* trunk = new CR4GcTrunk();
    opened += trunk->Open(0, &monitor);
    delete trunk;
  }
  stop = true;
  toggler.join();
  EXPECT_TRUE(simsrl_drain(5000));
  EXPECT_EQ(opened, 200) << LastText();
  EXPECT_EQ(simboard::GcState(Slot(0)), "closed");
}

}  // namespace
