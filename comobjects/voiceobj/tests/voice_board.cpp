/*
 * Builds the environment the voice object tests run in and records the events the object fires.
 * The suite setup runs once and prepares the folder, device profile, audio, language file,
 * registered library and log server; each test then creates its own voice object through COM.
 * Events arrive at the sink as text in firing order, where tests look them up with Has. The call
 * helpers build on each other: Answered first rings through RingAndWait, then answers and waits
 * for the connection.
 */
#include "voice_board.h"

#include "platform/ini.h"
#include "sim/board.h"

namespace voicetest {

namespace {

// What the scan leaves out: the board's analog trunks and voice channels stay.
constexpr const char* kLeftOut[] = {"R4FxFax", "WaveMedia", "SimTrunk", "SimMedia", "SapiTTS", "Sapi5TTS",
                                    "Sapi5VR", "SWVR",      "SPVR",     "OsrVR",    "Nu8VR",   "NuVR",
                                    "NuTTS",   "LHTTS"};

}  // namespace

// One object pointer serves all three interfaces, and a successful query hands the caller a
// counted reference. For other ids the out pointer is nulled, as COM requires. The count never
// deletes the sink, because it is a member of the fixture.
HRESULT Sink::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IVoiceObjEvents) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Both states are written as plain numbers without spaces, so a change from 1 to 2 is recorded as
// "TrunkStateChange(1,2)"; expected texts must match this exactly.
HRESULT Sink::TrunkStateChange(LONG from, LONG to) {
  return Seen("TrunkStateChange(" + std::to_string(from) + "," + std::to_string(to) + ")");
}

HRESULT Sink::MediaStateChange(LONG from, LONG to) {
  return Seen("MediaStateChange(" + std::to_string(from) + "," + std::to_string(to) + ")");
}

HRESULT Sink::DigitDetected(BSTR digit) { return Seen("DigitDetected(" + com::BstrToUtf8(digit) + ")"); }

HRESULT Sink::MediaNotify(LONG type) { return Seen("MediaNotify(" + std::to_string(type) + ")"); }

// The search includes position 'from' itself. A test that notes seen.size() before an action and
// passes it here sees only later events; a position at or past the end gives false.
bool Sink::Has(const std::string& event, std::size_t from) const {
  for (std::size_t i = from; i < seen.size(); ++i)
    if (seen[i] == event) return true;
  return false;
}

// The steps depend on their order: the folder comes first because later files go into windir_, and
// the collected keys are set only after the scan. ASSERT_NO_FATAL_FAILURE is needed because a
// fatal failure inside a helper returns only from that helper.
void VoiceBoardTest::SetUpTestSuite() {
  ASSERT_NO_FATAL_FAILURE(MakeFolder("/tmp/qel-voiceobj-XXXXXX"));
  ASSERT_NO_FATAL_FAILURE(
      WriteProfile("[Simulator]\nControl=off\nTimeScale=10\n[Board1]\nKind=analog\nChannels=4\n", "", kLeftOut));
  std::string keys;
  for (int i = 0; i < 4; ++i) {
    std::string dev = "\\Techs[R4AgTrunk]\\Devs[" + std::to_string(i) + "]\\";
    keys += dev + "ANISupported=true\n" + dev + "DNISSupported=true\n" + dev + "OnHookDelayMs=100\n";
  }
  ASSERT_TRUE(simboardtest::RunTool(
      {"/usr/bin/env", "python3", simboardtest::Env("QEL_MAKE_AUDIO"), windir_ + "/audio", "8"}));
  // Single keys of a number by their character codes; money needs more
  // prompts than a phrase may have.
  std::string words;
  // Joins 33 copies of "w" with semicolons; the first pass adds no separator, so the list does not
  // start with an empty entry.
  for (int i = 0; i < 33; ++i) words += i ? ";w" : "w";
  ASSERT_TRUE(simboardtest::WriteFile(windir_ + "/test.lang",
                                      "<vocabulary>\ndigit,0,9,digits,1\nw,-1,-1,digits,1\n</vocabulary>\n"
                                      "<grammar>\n%$1$0,#,digit[1]\n%$5$0,&," + words + "\n</grammar>\n"));
  // The counts and the indexes belong together: a second prompt file would need IPFCount=2 and its
  // own IPFs[1] keys.
  keys += "\\IPFCount=1\n\\IPFs[0]\\IPFName=digits\n\\IPFs[0]\\IPFFile=" + Audio("digits.ipf") +
          "\n\\IPFs[0]\\AudioFormatCoding=Linear\n\\IPFs[0]\\AudioFormatSamplesPerSecond=8000\n"
          "\\IPFs[0]\\AudioFormatBitsPerSample=16\n\\IPFs[0]\\AudioFormatChannelCount=1\n"
          "\\LanguageCount=1\n\\Languages[0]\\LanguageName=Test\n\\Languages[0]\\LanguageFile=" +
          windir_ + "/test.lang\n";
  ASSERT_NO_FATAL_FAILURE(ScanProfile());
  ASSERT_NO_FATAL_FAILURE(SetProfileKeys(keys));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  ASSERT_NO_FATAL_FAILURE(RegisterLibrary(simboardtest::Env("QEL_VOICEOBJ_LIB")));
  ASSERT_NO_FATAL_FAILURE(StartLogServer());
}

void VoiceBoardTest::SetUp() {
  SimBoardTest::SetUp();
  voice_ = Create();
  ASSERT_TRUE(voice_);
  ASSERT_EQ(voice_->put_ErrorPopup(VARIANT_FALSE), S_OK);
}

// The handler goes first, since it may refer to locals of a finished test and an event during the
// release would still run it. The sink is then disconnected before the voice object is let go.
// point_ is null when Create failed early.
void VoiceBoardTest::TearDown() {
  sink_.handler = nullptr;
  if (point_) point_->Unadvise(cookie_);
  point_.Reset();
  voice_.Reset();
  SimBoardTest::TearDown();
}

// Only the first object created in a test is connected to the sink. Once point_ is set, later
// objects are returned without it, so their events do not appear in seen.
com::ComPtr<IVoiceObj> VoiceBoardTest::Create() {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Halvern.VoiceObj", &clsid), S_OK);
  com::ComPtr<IVoiceObj> voice;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceObj, voice.PutVoid()), S_OK);
  if (!voice || point_) return voice;
  com::ComPtr<IConnectionPointContainer> cpc;
  EXPECT_EQ(voice->QueryInterface(IID_IConnectionPointContainer, cpc.PutVoid()), S_OK);
  EXPECT_EQ(cpc->FindConnectionPoint(DIID__IVoiceObjEvents, point_.Put()), S_OK);
  EXPECT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
  return voice;
}

// An empty text from Ring means the call was placed. The caller's numbers are fixed, so tests can
// expect "5551234" as ANI and "100" as DNIS.
void VoiceBoardTest::RingAndWait(IVoiceObj* voice) {
  simboard::RingOptions ring;
  ring.ani = "5551234";
  ring.dnis = "100";
  ASSERT_EQ(simboard::Ring(1, ring), "");
  com::Variant limit = com::Variant::I4(10);
  ASSERT_EQ(voice->WaitForIncomingCall(limit), S_OK) << LastErrorText();
}

void VoiceBoardTest::Answered(IVoiceObj* voice) {
  RingAndWait(voice);
  ASSERT_EQ(voice->AnswerCall(), S_OK) << LastErrorText();
  // Polls the trunk state instead of relying on AnswerCall's result alone; a failing GetTrunkState
  // counts as not yet connected.
  ASSERT_TRUE(PumpUntil([&] {
    DEV_STATE state{};
    return voice->GetTrunkState(&state) == S_OK && state == DEV_STATE_Connected;
  }));
}

}  // namespace voicetest
