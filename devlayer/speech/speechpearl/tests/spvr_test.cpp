// The SpeechPearl recogniser on a simulated voice channel with continuous
// speech processing, its profile written by its own scanner; the scanner
// alone; the KTV parameters.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "../../../core/tests/sim_libs.h"
#include "../../../media/tests/speechdev_support.h"
#include "../../osr/tests/profile_dump.h"
#include "../src/spvr.h"
#include "../../osr/tests/param_access.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "speech/speech_scenario.h"
#include "velim/spvrscanner.h"
#include "velim/streammgr.h"

namespace {

using devtest::PumpUntil;

// Sets up a simulated four-channel analog board, a profile with one voice channel and the
// scanner's output for it. Tests call Open, then StartSession, then Connect, and only then
// Recognise.
class SpeechPearl : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nCsp=all\n"), "");
    SpeechSimClear();
    manager.techs[TECHTYPE_SPVR] = {RESTYPE_VR, 0, 2};
    ASSERT_TRUE(scantest::Channels(profile, "1"));
    CSPVrScanner scanner;
    ASSERT_TRUE(scanner.Scan(profile));
    // The media device gets the same channel name that Connect takes off hook, so the recogniser
    // and the simulated call meet on one channel.
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DxMedia, 0, REGID_DialogicDevName, "dxxxB1C1"));
    // 16000 bytes at 8000 one-byte samples a second make a prompt of two seconds.
    velimtest::WriteFile(Path("prompt.vox"), std::string(16000, '\x7e'));
  }

  void TearDown() override {
    // The shared devices go before the base fixture is torn down.
    CSharedDeviceMgr::Shutdown();
    MediaFixture::TearDown();
  }

  // The media proxy has to be open and entered in the manager before the recogniser is opened,
  // because the recogniser depends on it. The result is null when either open fails, and the state
  // check lets null pass, so callers test the pointer themselves.
  CSPVR* Open() {
    auto* proxy = new mediatest::FakeMedia(TECHTYPE_R4DxMedia);
    if (!proxy->Open(0, &proxyClient)) {
      delete proxy;
      return nullptr;
    }
    manager.open[{RESTYPE_Media, proxy->GetResIndex()}] = proxy;
    auto* dev = OpenDevice<CSPVR>(0);
    EXPECT_TRUE(!dev || dev->GetState() == DEVSTATE_Idle);
    return dev;
  }

  // Rings the channel, waits for the board to report it and answers synchronously, so the call is
  // up when this returns. The handle comes from the shared voice device, which is closed again
  // here.
  void Connect() {
    ASSERT_EQ(simboard::Ring(1, {}), "");
    PumpUntil([] { return simboard::Status().find("ringing") != std::string::npos; }, 3000);
    int h = -1;
    CSharedDevice* shared = nullptr;
    ASSERT_TRUE(CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, "dxxxB1C1", &shared));
    ASSERT_TRUE(shared->GetHandle(&h));
    ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
    shared->Close();
  }

  // Hypotheses are numbered from 1 and joined with "|", so two results read "first|second" and a
  // count of 0 gives an empty string.
  std::string Hypotheses(CSPVR& dev) {
    int count = -1;
    EXPECT_TRUE(dev.GetHypoCount(&count));
    std::string all;
    for (int n = 1; n <= count; ++n) {
      char text[256] = {};
      int length = 0;
      EXPECT_TRUE(dev.GetHypoStr(n, text, sizeof text, &length)) << LastText();
      all += (n > 1 ? "|" : "") + std::string(text);
    }
    return all;
  }

  // One recognition with the caller's speech and the scenario's utterance.
  std::string Recognise(CSPVR& dev, const std::function<bool(CSPVR&, const CStream*)>& start, const char* words,
                        const char* interpretation, const char* source = "silence:300,tone:700:900,silence:3000") {
    EXPECT_EQ(simboard::Source(1, source), "");
    if (words) SpeechSimSay("", words, 88, interpretation);
    mediatest::StreamRef prompt;
    EXPECT_TRUE(CStreamMgr::OpenFile(&prompt.s, Path("prompt.vox").c_str(), FILETYPE_Raw,
                                     CDataFormat(CODING_Mulaw, 8000, 8, 1), false));
    // The bracketed texts keep a recognition that never started or never finished apart from one
    // that ended without hypotheses, which gives an empty string.
    if (!start(dev, prompt.s)) return "(not started) " + LastText();
    if (!PumpUntil([&] { return dev.GetState() == DEVSTATE_Idle; }, 15000)) return "(still recognising)";
    return Hypotheses(dev);
  }

  devtest::RecordingMonitor proxyClient;
};

TEST_F(SpeechPearl, TypedResultsByKind) {
  CSPVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->StartSession()) << LastText();
  // The session start completes through an event, so the events are pumped until the device is
  // Idle before the call is connected.
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 8000)) << LastText();
  Connect();
  // The date comes back as eight digits with month and day padded: year 2004, month 2 and day 29
  // give "20040229".
  EXPECT_EQ(Recognise(*dev, [](CSPVR& d, const CStream* p) { return d.PlayAndRecogDate(p, "#"); },
                      "february twenty ninth", "Result={year=2004 month=2 day=29}"),
            "20040229");
  EXPECT_EQ(Recognise(*dev, [](CSPVR& d, const CStream* p) { return d.PlayAndRecogYesNo(p, "#"); }, "yes",
                      "Result=true"),
            "yes");
  // The engine hears seven digits but at most 5 were asked for, so "1234567" is cut to "12345".
  EXPECT_EQ(Recognise(*dev, [](CSPVR& d, const CStream* p) { return d.PlayAndRecogDigits(p, 3, 5, "#"); },
                      "one two three four five six seven", "Result=\"1234567\""),
            "12345");
  int score = 0;
  ASSERT_TRUE(dev->GetHypoScore(1, &score));
  EXPECT_EQ(score, 88);
  // Index 0 is out of range, as the first hypothesis is number 1.
  EXPECT_FALSE(dev->GetHypoScore(0, &score));
  ExpectError("SPVr", 61, "HypoIndex function argument is out of range");
  ASSERT_TRUE(dev->EndSession()) << LastText();
}

TEST_F(SpeechPearl, NothingRecordedEndsIdleWithoutHypotheses) {
  CSPVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->StartSession()) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 8000)) << LastText();
  Connect();
  // Half a second of leading silence.
  ASSERT_TRUE(paramtest::SetStrAt(*dev, REGID_PhilipsDsVadqSetChannelParam, 50, "LeadingSilence")) << LastText();
  // With null words no utterance is scripted, and the source is silence throughout, so the
  // recognition has to end by itself.
  EXPECT_EQ(Recognise(*dev, [](CSPVR& d, const CStream* p) { return d.PlayAndRecogInt(p, "#"); }, nullptr, nullptr,
                      "silence:5000"),
            "");
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
}

TEST_F(SpeechPearl, KtvTriples) {
  CSPVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  // Three triples of name, type and value. Blanks around the fields are dropped and the type and
  // the boolean are accepted in capitals: " max ; integer ; 5 " gives type 1 with number 5, and
  // "TRUE" gives number 1.
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_PhilipsKTVParameters, " max ; integer ; 5 ; city;string; Leeds ;flag; BOOL; TRUE"))
      << LastText();
  ASSERT_EQ(dev->Ktv().size(), 3u);
  EXPECT_EQ(dev->Ktv()[0].type, 1);
  EXPECT_EQ(dev->Ktv()[0].number, 5);
  EXPECT_EQ(dev->Ktv()[1].text, "Leeds");
  EXPECT_EQ(dev->Ktv()[2].type, 3);
  EXPECT_EQ(dev->Ktv()[2].number, 1);
  // In order: a fourth field that begins an incomplete triple, an unknown type, an empty type, an
  // integer that is no number and a boolean that is neither true nor false. A refused text also
  // discards what was set before, so the list is empty after the first one although it held three
  // entries.
  struct Case {
    const char* text;
    int code;
  } refused[] = {{"a;int;1;b", 79}, {"a;double;1", 86}, {"a;;1", 77}, {"a;int;x", 83}, {"a;bool;maybe", 85}};
  for (const Case& c : refused) {
    EXPECT_FALSE(paramtest::SetStr(*dev, REGID_PhilipsKTVParameters, c.text)) << c.text;
    EXPECT_EQ(LastError(), FileToHelpIndex("SPVRGS", c.code)) << c.text << ": " << LastText();
    EXPECT_TRUE(dev->Ktv().empty()) << c.text;
  }
}

// A grammar file is read whole, in one read of the size it has; each step
// that fails has its own report.
TEST_F(SpeechPearl, GrammarFileStepsReportTheirFailures) {
  CSPVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  velimtest::WriteFile(Path("empty.gram"), "");
  ASSERT_EQ(mkdir(Path("folder.gram").c_str(), 0700), 0);
  struct Case {
    std::string path;
    int code;
  } cases[] = {{Path("missing.gram"), 63}, {Path("empty.gram"), 65}, {Path("folder.gram"), 67},
               // A kernel file gives fewer bytes than its size says.
               {"/sys/devices/system/cpu/online", 68}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The kernel file depends on the machine, so its case is skipped where it cannot be read.
    if (c.code == 68 && access(c.path.c_str(), R_OK) != 0) continue;
    EXPECT_FALSE(paramtest::SetStr(*dev, REGID_PhilipsLoadDynamicGrammarFromFile, c.path.c_str()));
    EXPECT_EQ(LastError(), FileToHelpIndex("SPVRGS", c.code)) << LastText();
  }
}

TEST_F(SpeechPearl, ResourceNamesAndTheirBuffers) {
  CSPVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  // "YesNo" needs six bytes with its terminator, so four are too few and the call reports 6 as the
  // needed size.
  char small[4];
  int needed = 0;
  EXPECT_FALSE(paramtest::GetStr(*dev, REGID_PhilipsYesNoResource, small, sizeof small, &needed));
  EXPECT_EQ(needed, 6);
  ExpectError("SPVRGS", 8, "Buffer too small to hold the result");
  char name[64];
  ASSERT_TRUE(paramtest::GetStr(*dev, REGID_PhilipsDateResource, name, sizeof name, &needed));
  EXPECT_STREQ(name, "TDate");
  int type = -1;
  ASSERT_TRUE(paramtest::GetInt(*dev, REGID_PhilipsDateType, &type));
  EXPECT_EQ(type, SPVRRESULTTYPE_Date);
  // This parameter is refused without an index; the silence test sets the same id through
  // SetStrAt.
  EXPECT_FALSE(paramtest::SetStr(*dev, REGID_PhilipsDsVadqSetChannelParam, "LeadingSilence"));
  ExpectError("SPVRGS", 248, "'Device RegId not supported'");
}

TEST_F(SpeechPearl, ScannerWritesBargeInChannelsOnly) {
  CTechProfile fresh;
  ASSERT_TRUE(fresh.Create());
  // Only the second and fourth of the four channels have barge-in. The recognisers are numbered
  // without gaps, so Devs\1 refers to media channel 3, and there is no Devs\2.
  ASSERT_TRUE(scantest::Channels(fresh, "0101"));
  CSPVrScanner scanner;
  ASSERT_TRUE(scanner.Scan(fresh));
  const std::string dump = scantest::ProfileDump::Of(fresh, TECHTYPE_SPVR);
  for (const char* line : {"Devs\\0\\DevName = \"SPVr0\"", "Devs\\1\\ProxyServerTechIndex = 3",
                           "PhilipsDateResource = \"TDate\"", "PhilipsDateType = 4",
                           "PhilipsSystemDir = \"\\Philips\"",
                           "PhilipsReserveResources\\4\\PhilipsReserveResource = \"TDate\""})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  EXPECT_EQ(dump.find("Devs\\2\\"), std::string::npos) << dump;
}

// The engine scripted to fail or to be busy: the error, the device back to
// Idle, and the next recognition working.
TEST_F(SpeechPearl, EngineFailuresEndTheRecognitionAndLeaveTheDeviceUsable) {
  // The first two functions fail while the recognition is being started, so the start itself is
  // refused; the third fails once it is running.
  struct Case {
    const char* function;
    unsigned status;
    const char* outcome;  // what the failed recognition gives
    const char* source;
    int code;
  } cases[] = {
      {"DS_SP_activateResource", DS_SP_WRONG_STATE, "(not started) ", "SPVr", 46},
      {"DS_VADQ_start", DS_VADQ_ERROR, "(not started) ", "SPVr", 115},
      {"DS_VADQ_analyze", DS_VADQ_ERROR, "", "SPVr", 106},
  };
  CSPVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->StartSession()) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 8000)) << LastText();
  Connect();
  auto yesNo = [](CSPVR& d, const CStream* p) { return d.PlayAndRecogYesNo(p, "#"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    SpeechSimClear();
    SpeechSimFail(c.function, static_cast<int>(c.status), 1);
    // Only the beginning is compared, because Recognise puts the error text after "(not started)
    // ".
    EXPECT_EQ(Recognise(*dev, yesNo, nullptr, nullptr).substr(0, std::string(c.outcome).size()), c.outcome);
    EXPECT_EQ(LastError(), FileToHelpIndex(c.source, c.code)) << LastText();
    EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
    // The script is cleared and the same open device recognises again, which shows that the
    // failure left nothing behind that blocks it.
    SpeechSimClear();
    EXPECT_EQ(Recognise(*dev, yesNo, "yes", "Result=true"), "yes");
  }
  SpeechSimDelay("DS_SP_putEndOfSentence", 400, 1);
  EXPECT_EQ(Recognise(*dev, yesNo, "no", "Result=false"), "no") << "a slow engine still answers";
}

}  // namespace
