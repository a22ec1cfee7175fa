// The voice object's media on the simulated board, driven through
// IDispatch::Invoke as a script host drives it: the full call (greeting,
// keys, spoken digits, recording), the play list, stop tones, the elapsed
// time, digit collection and notification, the media's state, parameter
// calls re-entered from an event handler, and the refusals of bad arguments
// and missing devices.
#include "voice_board.h"

#include "com/dispatch.h"
#include "platform/text.h"
#include "sim/board.h"
#include "vendor/voice.h"
#include "velim/devmonitor.h"
#include "velim/ovglobal.h"
#include "velim/regid.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace voicetest {
namespace {

constexpr int kRate = 8000;
constexpr int kWaveHeader = 44;   // the plain RIFF header the audio tool writes
constexpr double kAdpcmSnr = 15.0;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int16_t> Samples(const std::string& bytes, std::size_t from = 0) {
  std::vector<int16_t> out((bytes.size() - from) / 2);
  std::memcpy(out.data(), bytes.data() + from, out.size() * 2);
  return out;
}

// Writes 'seconds' of a 440 Hz tone as an 8 kHz 16-bit WAV.
std::string ToneWave(const std::string& path, double seconds) {
  simboardtest::ShellOutput("sox -n -r 8000 -b 16 -c 1 " + path + " synth " + std::to_string(seconds) + " sine 440 2>&1");
  return path;
}

// Signal-to-noise ratio in dB of 'got' against 'want', at the lag (up to a
// tenth of a second) where they agree best.
double Snr(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
  double best = -1000;
  for (std::size_t lag = 0; lag < kRate / 10 && lag < got.size(); ++lag) {
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < want.size() && i + lag < got.size(); ++i) {
      double d = static_cast<double>(want[i]) - got[i + lag];
      signal += static_cast<double>(want[i]) * want[i];
      noise += d * d;
    }
    if (noise > 0) best = std::max(best, 10 * std::log10(signal / noise));
  }
  return best;
}


// Prompt 'index' (from 1) of an indexed prompt file of 16-bit samples.
std::vector<int16_t> IpfPrompt(const std::string& path, int index) {
  const std::string file = Slurp(path);
  constexpr std::size_t kHeader = 24, kEntry = 12;
  uint32_t entry[2];
  std::memcpy(entry, file.data() + kHeader + kEntry * static_cast<std::size_t>(index - 1), sizeof entry);
  return Samples(file.substr(entry[0], entry[1]));
}

// What the far end of line 1 heard: the channel plays in the profile's
// 6 kHz 4-bit ADPCM, which sox decodes (and brings back to 8 kHz).
constexpr int kHeardBytesPerSecond = 3000;

std::vector<int16_t> HeardSamples(const std::string& dir) {
  const std::string capture = dir + "/heard.vox", decoded = dir + "/heard.raw";
  std::ofstream(capture, std::ios::binary) << simboard::Heard(1);
  simboardtest::ShellOutput("sox -t vox -r 6000 -c 1 " + capture + " -t raw -e signed -b 16 -r 8000 " + decoded + " 2>&1");
  return Samples(Slurp(decoded));
}

double HeardSeconds() { return static_cast<double>(simboard::Heard(1).size()) / kHeardBytesPerSecond; }

class Media : public VoiceBoardTest {
 protected:
  void SetUp() override {
    VoiceBoardTest::SetUp();
    ASSERT_EQ(voice_->TrunkAssign(0), S_OK) << LastErrorText();
  }

  // A member by name with its arguments in order (the rest take their defaults).
  HRESULT Call(const char16_t* name, std::vector<com::Variant> args = {}, com::Variant* result = nullptr) {
    com::Variant ignored;
    return com::CallByName(voice_.Get(), name, DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                           result ? result : &ignored);
  }
  HRESULT Get(const char16_t* name, com::Variant* result) {
    return com::CallByName(voice_.Get(), name, DISPATCH_PROPERTYGET, nullptr, 0, result);
  }
  static com::Variant S(const std::string& text) { return com::Variant::Utf8(text); }
  static com::Variant I(long v) { return com::Variant::I4(static_cast<LONG>(v)); }
  static std::string Text(const com::Variant& v) { return plat::U16ToUtf8(v.Text()); }

  long Elapsed() {
    com::Variant v;
    EXPECT_EQ(Get(u"ElapsedSecs", &v), S_OK) << LastErrorText();
    return v.lVal;
  }
  // Board milliseconds.
  static int64_t Now() { return simboard::Now(); }
};

TEST_F(Media, AFullCallGreetsCollectsKeysSpeaksThemBackAndRecords) {
  Answered(voice_.Get());
  simboard::ClearCaptures();
  std::size_t from = sink_.seen.size();
  const std::string greeting = Audio("greeting.wav");
  ASSERT_EQ(Call(u"PlayFile", {S(greeting)}), S_OK) << LastErrorText();
  // The greeting survives the channel's ADPCM within 15 dB.
  EXPECT_GE(Snr(Samples(Slurp(greeting), kWaveHeader), HeardSamples(Windir())), kAdpcmSnr) << HeardSeconds() << " s heard";

  ASSERT_EQ(simboard::RunScript("+200ms dtmf 1 42#"), "");
  com::Variant digits;
  ASSERT_EQ(Call(u"GetDigits", {I(4), I(6), I(3), S("#")}, &digits), S_OK) << LastErrorText();
  EXPECT_EQ(Text(digits), "42#");
  ASSERT_EQ(Call(u"PlayDigits", {S("42#")}), S_OK) << LastErrorText();
  EXPECT_TRUE(PumpUntil([] { return simboard::Dialled(1).find("42#") != std::string::npos; }, 2000))
      << simboard::Dialled(1);

  const std::string recording = Windir() + "/caller.wav";
  ASSERT_EQ(Call(u"RecordFile", {S(recording), I(21), I(3), I(0), S("")}), S_OK) << LastErrorText();
  double seconds = std::atof(simboardtest::ShellOutput("soxi -D " + recording).c_str());
  EXPECT_NEAR(seconds, 3.0, 0.1);
  Pump();
  EXPECT_TRUE(sink_.Has("MediaStateChange(200,3)", from));
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, ListModeQueuesTheItemsAndPlayListPlaysThemInOrder) {
  Answered(voice_.Get());
  ASSERT_EQ(voice_->put_Language(com::Bstr(u"Test").Get()), S_OK);
  ASSERT_EQ(Call(u"PlayListModeOn"), S_OK) << LastErrorText();
  simboard::ClearCaptures();
  ASSERT_EQ(Call(u"PlayFile", {S(Audio("greeting.wav"))}), S_OK) << LastErrorText();
  ASSERT_EQ(Call(u"PlayInteger", {I(7)}), S_OK) << LastErrorText();
  ASSERT_EQ(Call(u"PlayIPFPrompt", {S("digits"), I(3)}), S_OK) << LastErrorText();
  com::Variant state;
  ASSERT_EQ(Call(u"GetMediaState", {}, &state), S_OK);
  EXPECT_EQ(state.lVal, DEV_STATE_Idle);
  EXPECT_TRUE(simboard::Heard(1).empty());
  ASSERT_EQ(Call(u"PlayList"), S_OK) << LastErrorText();
  // The greeting, then the prompt of 7 (prompt 8), then prompt 3.
  std::vector<int16_t> want = Samples(Slurp(Audio("greeting.wav")), kWaveHeader);
  for (int prompt : {8, 3}) {
    std::vector<int16_t> p = IpfPrompt(Audio("digits.ipf"), prompt);
    want.insert(want.end(), p.begin(), p.end());
  }
  EXPECT_GE(Snr(want, HeardSamples(Windir())), kAdpcmSnr) << HeardSeconds() << " s heard";
  // The list was played and let go: a second PlayList has nothing to play.
  simboard::ClearCaptures();
  ASSERT_EQ(Call(u"PlayList"), S_OK) << LastErrorText();
  EXPECT_TRUE(simboard::Heard(1).empty());

  // StartPos 5 skips the first five of the eight seconds.
  ASSERT_EQ(Call(u"PlayFile", {S(Audio("long.wav"))}), S_OK) << LastErrorText();
  ASSERT_EQ(Call(u"PlayList", {S(""), I(5)}), S_OK) << LastErrorText();
  EXPECT_NEAR(HeardSeconds(), 3.0, 0.1);
  // Out of list mode the queued items play with the next play member.
  simboard::ClearCaptures();
  ASSERT_EQ(Call(u"PlayIPFPrompt", {S("digits"), I(1)}), S_OK) << LastErrorText();
  ASSERT_EQ(Call(u"PlayListModeOff"), S_OK) << LastErrorText();
  ASSERT_EQ(Call(u"PlayIPFPrompt", {S("digits"), I(2)}), S_OK) << LastErrorText();
  EXPECT_NEAR(HeardSeconds(), 0.8, 0.05);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, APlayAfterARefusedPlayPlays) {
  Answered(voice_.Get());
  EXPECT_NE(Call(u"PlayFile", {S(Audio("missing.wav"))}), S_OK);
  simboard::ClearCaptures();
  ASSERT_EQ(Call(u"PlayFile", {S(Audio("greeting.wav"))}), S_OK) << LastErrorText();
  EXPECT_FALSE(simboard::Heard(1).empty());
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

// Names are found as the engine's builtins find them: '\\' separators, any
// letter case, non-ASCII letters in UTF-8 on disk.
TEST_F(Media, FileNamesResolveAsTheEnginesDo) {
  Answered(voice_.Get());
  const std::string accented = Audio("caf\u00e9.wav");
  std::ofstream(accented, std::ios::binary) << Slurp(Audio("greeting.wav"));
  auto backslashed = [](std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  };
  const std::string names[] = {backslashed(Audio("greeting.wav")), Windir() + "/AUDIO/GREETING.WAV", accented};
  for (const std::string& name : names) {
    simboard::ClearCaptures();
    EXPECT_EQ(Call(u"PlayFile", {S(name)}), S_OK) << name << ": " << LastErrorText();
    EXPECT_FALSE(simboard::Heard(1).empty()) << name;
    EXPECT_EQ(Call(u"PlayError", {S(name), I(SOUNDFILE_TYPE_PlayAny)}), S_OK) << name << ": " << LastErrorText();
  }
  const std::string recording = Windir() + "\\AUDIO\\r\u00e9ponse.wav";
  ASSERT_EQ(Call(u"RecordFile", {S(recording), I(21), I(1), I(0), S("")}), S_OK) << LastErrorText();
  EXPECT_FALSE(Slurp(Audio("r\u00e9ponse.wav")).empty());
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, StopTonesEndAPlayButNotAnError) {
  Answered(voice_.Get());
  const struct {
    const char16_t* member;
    std::vector<com::Variant> args;
    bool stops;
  } cases[] = {
      {u"PlayFile", {S(Audio("long.wav")), I(21), S("+")}, true},
      {u"PlayFile", {S(Audio("long.wav")), I(21), S("#")}, false},
      {u"PlayError", {S(Audio("long.wav")), I(21)}, false},
  };
  for (const auto& c : cases) {
    simboard::ClearCaptures();
    ASSERT_EQ(simboard::RunScript("+1s dtmf 1 *"), "");
    ASSERT_EQ(Call(c.member, c.args), S_OK) << LastErrorText();
    if (c.stops) EXPECT_LT(HeardSeconds(), 4.0) << plat::U16ToUtf8(c.member);
    else EXPECT_GT(HeardSeconds(), 7.9) << plat::U16ToUtf8(c.member);
    ASSERT_EQ(Call(u"ClearDigits"), S_OK);
  }
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

// The elapsed time is the device's in real time: these plays run unscaled.
TEST_F(Media, ElapsedSecsRoundsTheTenthsOfThePlay) {
  Answered(voice_.Get());
  simboard::SetTimeScale(1);
  // Measured in real time, a play can come out a tenth either side of its
  // length: neither case sits on the half, where that tenth decides.
  const struct { double seconds; long elapsed; } cases[] = {{3.3, 3}, {3.7, 4}};
  for (const auto& c : cases) {
    std::string file = ToneWave(Windir() + "/tone" + std::to_string(c.elapsed) + ".wav", c.seconds);
    ASSERT_EQ(Call(u"PlayFile", {S(file)}), S_OK) << LastErrorText();
    EXPECT_EQ(Elapsed(), c.elapsed) << c.seconds;
  }
  simboard::SetTimeScale(10);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, GetDigitsWaitsSixSecondsInAllAndThreeBetweenKeys) {
  Answered(voice_.Get());
  // The board's timers end the waits on time, but the answer reaches the
  // test late on a loaded host, by the board's time scale over: a slower
  // board leaves that lateness room.
  simboard::SetTimeScale(2);
  const struct {
    const char* script;
    const char* digits;
    int64_t boardMs;
  } cases[] = {
      // "#" ends nothing: the default stop tones are none.
      {"+1s dtmf 1 1\n+2s dtmf 1 #\n+2s dtmf 1 3\n+2s dtmf 1 4", "1#3", 6000},
      {"+500ms dtmf 1 1", "1", 3500},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Call(u"ClearDigits"), S_OK);
    ASSERT_EQ(simboard::RunScript(c.script), "");
    int64_t start = Now();
    com::Variant digits;
    ASSERT_EQ(Call(u"GetDigits", {I(4)}, &digits), S_OK) << LastErrorText();
    EXPECT_EQ(Text(digits), c.digits);
    // Never early, and late only by what a loaded host adds: a wrong timer
    // is a second or more off (or takes the fourth key).
    const int64_t waited = Now() - start;
    EXPECT_GE(waited, c.boardMs - 300) << c.digits;
    EXPECT_LE(waited, c.boardMs + 1500) << c.digits;
    PumpUntil([] { return false; }, 1500);   // the rest of the script
  }
  simboard::SetTimeScale(10);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, InAsynchronousModeTheDigitsWaitInTheBuffer) {
  Answered(voice_.Get());
  ASSERT_EQ(voice_->EnableAsync(), S_OK);
  com::Variant digits;
  ASSERT_EQ(Call(u"GetDigits", {I(4), I(6), I(3), S("#")}, &digits), S_OK) << LastErrorText();
  EXPECT_EQ(Text(digits), "");
  ASSERT_EQ(simboard::RunScript("+200ms dtmf 1 12#"), "");
  ASSERT_EQ(voice_->WaitAsync(), S_OK) << LastErrorText();
  com::Variant buffer, cleared, waiting;
  ASSERT_EQ(Get(u"DigitBuffer", &buffer), S_OK) << LastErrorText();
  EXPECT_EQ(Text(buffer), "12#");
  ASSERT_EQ(voice_->DisableAsync(), S_OK) << LastErrorText();
  // NrDigits counts the keys the channel holds that no collection took yet.
  ASSERT_EQ(simboard::RunScript("+100ms dtmf 1 78"), "");
  EXPECT_TRUE(PumpUntil([&] {
    com::Variant count;
    return Get(u"NrDigits", &count) == S_OK && count.lVal == 2;
  }, 3000));
  ASSERT_EQ(Call(u"ClearDigits"), S_OK);
  ASSERT_EQ(Get(u"NrDigits", &waiting), S_OK) << LastErrorText();
  EXPECT_EQ(waiting.lVal, 0);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, WithDigitDetectedOnAKeyFiresMediaNotifyAndDigitDetected) {
  Answered(voice_.Get());
  ASSERT_EQ(voice_->put_EnableDigitDetected(VARIANT_TRUE), S_OK) << LastErrorText();
  std::size_t from = sink_.seen.size();
  ASSERT_EQ(simboard::RunScript("+100ms dtmf 1 5"), "");
  EXPECT_TRUE(PumpUntil([&] { return sink_.Has("DigitDetected(5)", from); }, 3000))
      << ::testing::PrintToString(sink_.seen);
  EXPECT_TRUE(sink_.Has("MediaNotify(1)", from));
  ASSERT_EQ(Call(u"ClearDigits"), S_OK);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

TEST_F(Media, WaitForMediaStateChangeEndsWithThePlayOrTimesOut) {
  Answered(voice_.Get());
  ASSERT_EQ(Call(u"ClearDigits"), S_OK);   // a key left in the channel would end the play at once
  ASSERT_EQ(voice_->EnableAsync(), S_OK);
  // 30 s of tone (3 s at the board's pace) outlasts the 2 s; AbortMedia ends it.
  ASSERT_EQ(Call(u"PlayFile", {S(ToneWave(Windir() + "/long30.wav", 30))}), S_OK) << LastErrorText();
  com::Variant timedOut, playing, idle, ended;
  EXPECT_EQ(Call(u"WaitForMediaStateChange", {I(2)}, &timedOut), ObjectError(20037));
  EXPECT_EQ(LastErrorText(), "WaitForMediaStateChange timed out.");
  ASSERT_EQ(Get(u"MediaStateName", &playing), S_OK);
  EXPECT_EQ(Text(playing), "Playing");
  ASSERT_EQ(Call(u"AbortMedia"), S_OK) << LastErrorText();
  ASSERT_EQ(voice_->WaitAsync(), S_OK) << LastErrorText();
  ASSERT_EQ(Get(u"MediaStateName", &idle), S_OK);
  EXPECT_EQ(Text(idle), "Idle");
  // 1.2 s of greeting ends within the 2 s.
  ASSERT_EQ(Call(u"PlayFile", {S(Audio("greeting.wav"))}), S_OK) << LastErrorText();
  ASSERT_EQ(Call(u"WaitForMediaStateChange", {I(2)}, &ended), S_OK) << LastErrorText();
  EXPECT_EQ(ended.lVal, DEV_STATE_Idle);
  // The wait took the play's end: leave asynchronous mode as it stands.
  ASSERT_EQ(voice_->put_AsyncMode(VARIANT_FALSE), S_OK);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

// The trunk's wait for a channel event answers pending: a call that rings
// during it fires IncomingCall, and the handler's parameter gets are refused
// while the wait runs; the caller then giving up ends the wait.
TEST_F(Media, AParameterGetFromAHandlerWhileAnotherWaitsIsBusy) {
  const struct {
    const char16_t* member;
    long regId;
  } gets[] = {{u"GetTrunkInt", REGID_R4AgDevHandle}, {u"GetMediaBool", REGID_RecordBeep}};
  std::vector<std::pair<HRESULT, std::string>> inner;
  sink_.handler = [&](const std::string& event) {
    if (event != "IncomingCall()") return;
    for (const auto& get : gets) {
      HRESULT hr = Call(get.member, {I(get.regId)});
      inner.emplace_back(hr, LastErrorText());
    }
    // The waiting member still takes the device layer's errors of this thread.
    CDevMonitor* monitor = nullptr;
    EXPECT_TRUE(GetDevMonitorFromThread(&monitor));
    EXPECT_NE(monitor, nullptr);
    EXPECT_EQ(simboard::Hangup(1), "");
  };
  simboard::RingOptions ring;
  ring.ani = "5551234";
  ASSERT_EQ(simboard::Ring(1, ring), "");
  constexpr long kRingOff = 1L << (DE_RNGOFF - 1);
  com::Variant ended;
  ASSERT_EQ(Call(u"GetTrunkInts", {I(REGID_R4AgWaitCstEvent), I(2), I(kRingOff), I(20)}, &ended), S_OK)
      << LastErrorText();
  EXPECT_EQ(ended.lVal, 1) << "the wait ended on its time-out, not on the ring-off";
  ASSERT_EQ(inner.size(), std::size(gets)) << ::testing::PrintToString(sink_.seen);
  for (const auto& [hr, text] : inner) {
    EXPECT_EQ(hr, ObjectError(20041));
    EXPECT_EQ(text, "Another operation complete method is already in process.");
  }
  // The busy flag went with the wait, and the registration with the outer member.
  sink_.handler = nullptr;
  for (const auto& get : gets) EXPECT_EQ(Call(get.member, {I(get.regId)}), S_OK) << LastErrorText();
  CDevMonitor* monitor = reinterpret_cast<CDevMonitor*>(1);
  ASSERT_TRUE(GetDevMonitorFromThread(&monitor));
  EXPECT_EQ(monitor, nullptr);
}

TEST_F(Media, BadArgumentsAreRefusedBeforeAnythingPlays) {
  ASSERT_EQ(voice_->put_Language(com::Bstr(u"Test").Get()), S_OK);
  simboard::ClearCaptures();
  const struct {
    const char16_t* member;
    std::vector<com::Variant> args;
    int code;
    const char* text;
  } cases[] = {
      {u"PlayDate", {I(13), I(1), I(2006)}, 20017, "Bad date 13/01/2006"},
      {u"PlayTime", {I(24), I(0), I(0)}, 20017, "Bad time 24:00:00"},
      {u"PlayMoney", {I(12), I(8)}, 20017, "Value 120008 type 5 needs too many prompts"},
      {u"SoundFileTypeToString", {I(19)}, 20038, "Invalid Sound File Type.\n"},
      {u"PlayFile", {S(Audio("greeting.wav")), I(19)}, 20038, "Invalid Sound File Type.\n"},
      {u"SetMediaBinaryString", {I(1), S("ABC")}, 20038, "Invalid hex string passed to SetMediaBinaryString"},
      {u"SetTrunkBinaryString", {I(1), S("0g")}, 20038, "Invalid hex string passed to SetTrunkBinaryString"},
      {u"GetInstalledTechnologyTypes", {I(RES_TYPE_Trunk), I(2)}, 20019, "TechTypeIndex = 2 must be from 1 to 1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call(c.member, c.args), ObjectError(c.code)) << plat::U16ToUtf8(c.member);
    EXPECT_EQ(LastErrorText(), c.text) << plat::U16ToUtf8(c.member);
  }
  EXPECT_TRUE(simboard::Heard(1).empty());
  // February 30 passes the object's check; the test language has no dates.
  EXPECT_NE(Call(u"PlayDate", {I(2), I(30), I(2006)}), ObjectError(20017));
  com::Variant playAny, wave, runs, type;
  ASSERT_EQ(Call(u"SoundFileTypeToString", {I(21)}, &playAny), S_OK);
  EXPECT_EQ(Text(playAny), "");
  ASSERT_EQ(Call(u"SoundFileTypeToString", {I(20)}, &wave), S_OK);
  EXPECT_EQ(Text(wave), "wave");
  ASSERT_EQ(Call(u"GetInstalledTechnologyTypesCount", {I(RES_TYPE_Trunk)}, &runs), S_OK);
  EXPECT_EQ(runs.lVal, 1);
  ASSERT_EQ(Call(u"GetInstalledTechnologyTypes", {I(RES_TYPE_Trunk), I(1)}, &type), S_OK);
  EXPECT_EQ(type.lVal, TECH_TYPE_R4AgTrunk);
  // An empty text sends nothing; hexadecimal text reaches the device, which
  // has no binary parameters.
  EXPECT_EQ(Call(u"SetMediaBinaryString", {I(1), S("")}), S_OK);
  EXPECT_EQ(Call(u"SetMediaBinaryString", {I(1), S("0aFf")}), ObjectError(20004));
  EXPECT_NE(LastErrorText().find("setbin"), std::string::npos) << LastErrorText();
}

// A typed optional argument that does not convert is the object's own
// error: its code and text, the "@E" line and, switched on, the pop-up.
TEST_F(Media, AWrongTypedOptionalArgumentIsAnOptionalArgumentError) {
  const com::Variant notText = com::Variant::Dispatch(nullptr);
  const struct {
    const char16_t* member;
    std::vector<com::Variant> args;
    const char* text;
  } cases[] = {
      {u"PlayFile", {S(Audio("greeting.wav")), I(21), S("#"), S("soon")}, "an optional integer argument is not a integer."},
      {u"GetDigits", {I(4), S("six")}, "an optional integer argument is not a integer."},
      {u"RecordFile", {S(Windir() + "/r.wav"), I(21), I(3), I(0), S(""), S("maybe")},
       "an optional boolean argument is not a boolean."},
      {u"PlayInteger", {I(7), notText}, "an optional string argument is not a string."},
  };
  ASSERT_EQ(voice_->put_ErrorPopup(VARIANT_TRUE), S_OK);
  for (const auto& c : cases) {
    popups_.clear();
    EXPECT_EQ(Call(c.member, c.args), ObjectError(20001)) << plat::U16ToUtf8(c.member);
    EXPECT_EQ(LastErrorText(), std::string("The value passed into ") + c.text);
    EXPECT_TRUE(log_->WaitFor(std::string("@E CSE_OPTTYPE The value passed into ") + c.text));
    ASSERT_EQ(popups_.size(), 1u) << plat::U16ToUtf8(c.member);
    EXPECT_NE(popups_[0].find("CSE_OPTTYPE (20001)"), std::string::npos) << popups_[0];
  }
  ASSERT_EQ(voice_->put_ErrorPopup(VARIANT_FALSE), S_OK);
}

TEST_F(Media, MembersNeedingADeviceFailWithoutOne) {
  com::ComPtr<IVoiceObj> bare = Create();
  ASSERT_EQ(bare->put_ErrorPopup(VARIANT_FALSE), S_OK);
  com::Bstr name;
  ASSERT_EQ(bare->get_MediaStateName(name.Put()), S_OK);
  EXPECT_EQ(name.Utf8(), "Undefined");
  com::Bstr file(plat::Utf8ToU16(Audio("greeting.wav"))), keys(u"+"), digits;
  EXPECT_EQ(bare->PlayFile(file.Get(), SOUNDFILE_TYPE_PlayAny, keys.Get(), 0, 0), ObjectError(20006));
  EXPECT_EQ(LastErrorText(), "No media device assigned.");
  EXPECT_EQ(bare->get_DigitBuffer(digits.Put()), ObjectError(20006));
  EXPECT_EQ(bare->put_EnableDigitDetected(VARIANT_TRUE), ObjectError(20006));
  VARIANT_BOOL on = VARIANT_TRUE;
  ASSERT_EQ(bare->get_EnableDigitDetected(&on), S_OK);
  EXPECT_EQ(on, VARIANT_FALSE);
  LONG value = 7;
  EXPECT_EQ(bare->GetTrunkInt(1, &value), ObjectError(20005));
  EXPECT_EQ(value, 0);
  // A failed text get hands back no text, whatever the caller's variable held.
  const com::Bstr stale(u"stale");
  BSTR text = stale.Get(), hex = stale.Get();
  EXPECT_EQ(bare->GetTrunkStr(1, &text), ObjectError(20005));
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(bare->GetMediaBinaryString(1, 2, &hex), ObjectError(20006));
  EXPECT_EQ(hex, nullptr);
  EXPECT_EQ(bare->EnableAsync(), ObjectError(20005));
  EXPECT_EQ(bare->put_AsyncMode(VARIANT_TRUE), S_OK);
  LONG trunks = 0;
  ASSERT_EQ(bare->GetTrunkCount(&trunks), S_OK);
  EXPECT_EQ(trunks, 4);
}

TEST_F(Media, RecordFileThatCannotAppendLeavesTheFileAsItWas) {
  Answered(voice_.Get());
  const std::string existing = Audio("greeting.wav");
  const std::string before = Slurp(existing);
  EXPECT_EQ(Call(u"RecordFile", {S(existing), I(21), I(3), I(0), S(""), com::Variant::Bool(true)}),
            ObjectError(20034));
  EXPECT_EQ(LastErrorText(), "Media technology+file type does not support append option for RecordFile");
  EXPECT_EQ(Slurp(existing), before);
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

// A recording that the file system cannot hold fails with the layer's error
// in each of its forms: waited for, collected by WaitAsync, and appended to
// a raw file. Each goes to a tmpfs of its own of two pages.
TEST_F(Media, ARecordingIntoAFullFileSystemFailsInEveryForm) {
  struct Mounts {
    std::vector<std::string> dirs;
    ~Mounts() {
      for (const std::string& d : dirs) umount2(d.c_str(), MNT_DETACH);
    }
  } mounts;
  auto full = [&](const char* name) {
    const std::string dir = Windir() + "/" + name;
    std::filesystem::create_directory(dir);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") != 0) return std::string();
    mounts.dirs.push_back(dir);
    return dir;
  };
  const std::string waited = full("waited"), later = full("later"), appended = full("appended");
  if (appended.empty()) GTEST_SKIP() << "no tiny tmpfs: mounting one needs root (" << std::strerror(errno) << ")";
  Answered(voice_.Get());
  EXPECT_EQ(Call(u"RecordFile", {S(waited + "/message.wav"), I(21), I(3), I(0), S("")}), ObjectError(20004));
  EXPECT_NE(LastErrorText().find("could not be written"), std::string::npos) << LastErrorText();
  ASSERT_EQ(voice_->EnableAsync(), S_OK);
  ASSERT_EQ(Call(u"RecordFile", {S(later + "/message.wav"), I(21), I(3), I(0), S("")}), S_OK) << LastErrorText();
  EXPECT_EQ(voice_->WaitAsync(), ObjectError(20004));
  EXPECT_NE(LastErrorText().find("could not be written"), std::string::npos) << LastErrorText();
  ASSERT_EQ(voice_->DisableAsync(), S_OK) << LastErrorText();
  EXPECT_EQ(Call(u"RecordFile", {S(appended + "/message.vox"), I(3), I(3), I(0), S(""), com::Variant::Bool(true)}),
            ObjectError(20004));
  EXPECT_NE(LastErrorText().find("could not be written"), std::string::npos) << LastErrorText();
  ASSERT_EQ(voice_->DisconnectCall(), S_OK) << LastErrorText();
}

}  // namespace
}  // namespace voicetest
