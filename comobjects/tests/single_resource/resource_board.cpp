/*
 * Builds a simulated board with analog, fax and conference resources and drives the objects under
 * test on it. The suite's set-up writes the board and profile, scans it, picks a voice from the
 * result and only then sets the keys that need that voice's index, before it registers the
 * libraries and starts the log server. Each test gets its own voice object on trunk 0, and
 * AnswerLine brings up a call on it. Waiting goes through PumpUntil, so queued messages are
 * handled meanwhile.
 */
#include "resource_board.h"

#include "platform/ini.h"
#include "platform/text.h"
#include "sim/board.h"

#include <fstream>
#include <sstream>

namespace srtest {

namespace {

// What the scan leaves out: the board's analog trunks, voice channels, and
// the speech devices over the voice interfaces stay.
constexpr const char* kLeftOutTechs[] = {"R4CnfConf", "WaveMedia", "SimTrunk", "SimMedia", "SapiTTS", "SWVR",
                                         "SPVR",      "OsrVR",     "Nu8VR",    "NuVR",     "NuTTS",   "LHTTS"};
// The libraries of the objects under test, as the build names them.
// How long a recogniser waits for speech after its prompt.
constexpr int kPostPromptSilenceMs = 3000;
constexpr const char* kObjectLibraryVars[] = {"QEL_VOICEOBJ_LIB", "QEL_ASROBJ_LIB", "QEL_TTSOBJ_LIB",
                                              "QEL_CONFOBJ_LIB",  "QEL_FAXOBJ_LIB"};

// A file that cannot be opened reads as empty: EnglishVoice then finds no voice, and callers of
// SpokenMulaw can test for an empty result.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The index of the first scanned voice speaking American English, from the
// listing of the profile profcli wrote; -1 when there is none.
int EnglishVoice(const std::string& windir) {
  // Run inside the folder because the listing is read back from profcli.txt there; what the tool
  // prints is not used.
  simboardtest::ShellOutput("cd '" + windir + "' && '" + simboardtest::Env("QEL_PROFCLI") + "' -L 2>&1");
  std::istringstream listing(ReadAll(windir + "/profcli.txt"));
  const std::string voices = "\\Techs[Sapi5TTS]\\Sapi5TTSVoices[", language = "]\\Sapi5TTSLanguage=en-us";
  for (std::string line; std::getline(listing, line);) {
    if (line.rfind(voices, 0) != 0) continue;
    auto end = line.find(language);
    // The language has to end the line, so a longer value that merely begins with en-us does not
    // match. "\Techs[Sapi5TTS]\Sapi5TTSVoices[2]\Sapi5TTSLanguage=en-us" gives 2, as atoi stops at
    // the bracket.
    if (end != std::string::npos && end + language.size() == line.size())
      return std::atoi(line.c_str() + voices.size());
  }
  return -1;
}

}  // namespace

com::Variant S(const std::string& text) { return com::Variant::Utf8(text); }
// LONG is COM's 32-bit integer, while long can be 64 bits wide.
com::Variant I(long v) { return com::Variant::I4(static_cast<LONG>(v)); }
std::string Text(const com::Variant& v) { return plat::U16ToUtf8(v.Text()); }

// The channel counts are tied to the object rows, which expect four resources of the recognition,
// speech and fax objects and use fax index 3.
std::string BoardText() {
  return "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"
         "[Board2]\nKind=conference\nStyle=dcb\nDsps=1\nResources=12\n";
}

// At 8000 one-byte samples a second a millisecond is 8 bytes, and 0xFF is mu-law's zero level.
// 'ms' must not be negative, since it is converted to an unsigned size.
std::string MulawSilence(int ms) { return std::string(static_cast<std::size_t>(ms) * 8, '\xFF'); }

// The text stands in single quotes in the shell command, so it must not contain an apostrophe.
// Each call writes the same file again, but the returned bytes are a copy.
std::string SpokenMulaw(const std::string& text) {
  const std::string out = ResourceBoardTest::Path("spoken.ul");
  simboardtest::ShellOutput("espeak-ng -v en-us --stdout '" + text + "' | sox -t wav - -t raw -r 8000 -e mu-law -b 8 -c 1 " + out +
              " 2>&1");
  return ReadAll(out);
}

void ResourceBoardTest::SetUpTestSuite() {
  // A failed ASSERT inside a helper only leaves that helper; the wrapper is what stops the set-up
  // here.
  ASSERT_NO_FATAL_FAILURE(MakeFolder("/tmp/qel-srobj-XXXXXX"));
  // Every voice channel serves a recogniser, half duplex.
  ASSERT_NO_FATAL_FAILURE(WriteProfile(BoardText(), "[Sapi5VR]\nMediaSupport=ALL\n", kLeftOutTechs));
  ASSERT_NO_FATAL_FAILURE(ScanProfile());
  // The index depends on the voices installed, so it can be known only after the scan. The keys
  // below point the personality Anna at it.
  const int voice = EnglishVoice(windir_);
  ASSERT_GE(voice, 0) << "no en-us voice among the scanned ones";
  ASSERT_NO_FATAL_FAILURE(SetProfileKeys("\\TtsPersonalityCount=1\n\\TtsPersonalities[0]\\PersonalityName=Anna\n"
                                         "\\TtsPersonalities[0]\\PersonalityTechType=Sapi5TTS\n"
                                         "\\TtsPersonalities[0]\\PersonalityTechIndex=" +
                                         std::to_string(voice) + "\n\\Techs[Sapi5VR]\\Sapi5VRPostPromptSilenceMs=" +
                                         std::to_string(kPostPromptSilenceMs) + "\n"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"));
  for (const char* var : kObjectLibraryVars) ASSERT_NO_FATAL_FAILURE(RegisterLibrary(simboardtest::Env(var)));
  ASSERT_NO_FATAL_FAILURE(StartLogServer());
}

void ResourceBoardTest::SetUp() {
  // The message box hook is in place before the voice object exists.
  SimBoardTest::SetUp();
  voice_ = Create(u"Halvern.VoiceObj");
  ASSERT_TRUE(voice_);
  ASSERT_EQ(Call(voice_.Get(), u"TrunkAssign", {I(0)}), S_OK) << LastErrorText();
}

void ResourceBoardTest::TearDown() {
  // Released first, so that the base's TearDown still pumps the messages this leaves, with the
  // hook in place.
  voice_.Reset();
  SimBoardTest::TearDown();
}

// EXPECT is used because ASSERT cannot return from a function with a result; callers test the
// pointer themselves.
com::ComPtr<IDispatch> ResourceBoardTest::Create(const char16_t* progId) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << plat::U16ToUtf8(progId);
  com::ComPtr<IDispatch> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid()), S_OK);
  return object;
}

// 'result' may be null, and a local variant then takes the answer. The arguments are passed in the
// order written.
HRESULT ResourceBoardTest::Call(IDispatch* object, const char16_t* name, std::vector<com::Variant> args,
                                com::Variant* result) {
  com::Variant ignored;
  return com::CallByName(object, name, DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                         result ? result : &ignored);
}

HRESULT ResourceBoardTest::Get(IDispatch* object, const char16_t* name, com::Variant* result) {
  return com::CallByName(object, name, DISPATCH_PROPERTYGET, nullptr, 0, result);
}

HRESULT ResourceBoardTest::Put(IDispatch* object, const char16_t* name, const com::Variant& value) {
  com::Variant arg = value, ignored;
  return com::CallByName(object, name, DISPATCH_PROPERTYPUT, &arg, 1, &ignored);
}

// A GetState that fails counts as not idle and is asked again until the time is up.
bool ResourceBoardTest::Idle(IDispatch* object, int ms) {
  return PumpUntil([&] {
    com::Variant state;
    return Call(object, u"GetState", {}, &state) == S_OK && state.lVal == kStateIdle;
  }, ms);
}

// The speech devices play 8 kHz mu-law, which the far end keeps as it came.
double ResourceBoardTest::HeardSeconds() {
  constexpr double kHeardBytesPerSecond = 8000.0;
  // 16000 bytes heard make 2 seconds.
  return static_cast<double>(simboard::Heard(1).size()) / kHeardBytesPerSecond;
}

void ResourceBoardTest::AnswerLine() {
  simboard::RingOptions ring;
  ASSERT_EQ(simboard::Ring(1, ring), "");
  ASSERT_EQ(Call(voice_.Get(), u"WaitForIncomingCall", {I(10)}), S_OK) << LastErrorText();
  ASSERT_EQ(Call(voice_.Get(), u"AnswerCall"), S_OK) << LastErrorText();
  // AnswerCall's success is not enough: the trunk state is polled, for up to PumpUntil's default
  // of 10 seconds, so that tests start from state 107.
  ASSERT_TRUE(PumpUntil([&] {
    com::Variant state;
    return Call(voice_.Get(), u"GetTrunkState", {}, &state) == S_OK && state.lVal == 107;
  }));
}

void ResourceBoardTest::ReleaseLine() {
  // A second call does nothing, and TearDown can still reset the empty pointer afterwards.
  if (!voice_) return;
  EXPECT_EQ(Call(voice_.Get(), u"TrunkUnassign"), S_OK) << LastErrorText();
  voice_.Reset();
}

}  // namespace srtest
