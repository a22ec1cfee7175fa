#include "speech_machine.h"

#include "com/classreg.h"
#include "fake_log_server.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sim/board.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr long kMulawBytesPerSecond = 8000;
constexpr long kConnected = 107;

FakeLogServer* g_logServer = nullptr;
// Held for the whole run, because this object owns the answered call that the speech devices
// listen to.
com::ComPtr<IDispatch> g_voice;
std::string g_dir;

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Flushing before the test brings out write errors that would otherwise stay hidden in the
  // stream's buffer.
  return static_cast<bool>(out.flush());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The first scanned voice speaking American English; -1 when none.
int EnglishVoiceIndex() {
  if (!Shell("cd '" + g_dir + "' && '" QEL_BENCH_BIN_DIR "/profcli' -L > /dev/null 2>&1")) return -1;
  std::istringstream listing(ReadText(g_dir + "/profcli.txt"));
  // A line matches when it starts with the first text and ends with the second.
  // "\Techs[Sapi5TTS]\Sapi5TTSVoices[3]\Sapi5TTSLanguage=en-us" gives 3, since atoi stops at the
  // closing bracket.
  const std::string voices = "\\Techs[Sapi5TTS]\\Sapi5TTSVoices[", language = "]\\Sapi5TTSLanguage=en-us";
  for (std::string line; std::getline(listing, line);) {
    auto end = line.find(language);
    if (line.rfind(voices, 0) == 0 && end != std::string::npos && end + language.size() == line.size())
      return std::atoi(line.c_str() + voices.size());
  }
  return -1;
}

bool ScanProfile() {
  if (!WriteText(g_dir + "/board.ini", "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n") ||
      !WriteText(g_dir + "/Velim.INI", "[Profile]\nPath=Profile\n[Sapi5VR]\nMediaSupport=ALL\n"
                                       "[ProfileExcludeTechnologies]\nR4FxFax\nWaveMedia\nSimTrunk\nSimMedia\n"
                                       "SapiTTS\nSWVR\nSPVR\nOsrVR\nNu8VR\nNuVR\nNuTTS\nLHTTS\n"))
    return false;
  // Set in this process so that the profcli runs started below inherit it.
  setenv("QEL_SIMBOARD", (g_dir + "/board.ini").c_str(), 1);
  if (!Shell("cd '" + g_dir + "' && '" QEL_BENCH_BIN_DIR "/profcli' -S > scan.txt 2>&1")) return false;
  // The voice's index is known only after the scan, so the personality is written now and merged
  // by another profcli run. Voice 3 becomes PersonalityTechIndex=3.
  const int voice = EnglishVoiceIndex();
  if (voice < 0) return false;
  return WriteText(g_dir + "/keys.txt", "\\TtsPersonalityCount=1\n\\TtsPersonalities[0]\\PersonalityName=Anna\n"
                                        "\\TtsPersonalities[0]\\PersonalityTechType=Sapi5TTS\n"
                                        "\\TtsPersonalities[0]\\PersonalityTechIndex=" +
                                            std::to_string(voice) +
                                            "\n\\Techs[Sapi5VR]\\Sapi5VRPostPromptSilenceMs=3000\n") &&
         Shell("cd '" + g_dir + "' && '" QEL_BENCH_BIN_DIR "/profcli' -C keys.txt > merge.txt 2>&1");
}

bool AnswerLineOne() {
  g_voice = CreateObject(u"Halvern.VoiceObj");
  if (!g_voice || CallMember(g_voice.Get(), u"TrunkAssign", {com::Variant::I4(0)}) != S_OK) return false;
  if (!simboard::Ring(1, {}).empty() ||
      CallMember(g_voice.Get(), u"WaitForIncomingCall", {com::Variant::I4(10)}) != S_OK ||
      CallMember(g_voice.Get(), u"AnswerCall") != S_OK)
    return false;
  // A successful AnswerCall is not taken as proof of a connection; the trunk's state is polled for
  // up to 10 s.
  return PumpWhile([] {
    com::Variant state;
    return CallMember(g_voice.Get(), u"GetTrunkState", {}, &state) == S_OK && state.lVal == kConnected;
  }, 10000);
}

}  // namespace

bool PrepareSpeechMachine() {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/qel-bench-speech-XXXXXX";
  if (!mkdtemp(dir)) return false;
  g_dir = dir;
  // These are set before the scan, the registration and the first object, so that all of them work
  // in the temporary folder.
  setenv("QEL_WINDIR", dir, 1);
  setenv("QEL_RUNDIR", dir, 1);
  setenv("XDG_CONFIG_HOME", dir, 1);
  setenv("QEL_LIBPATH", QEL_BENCH_LIB_DIR, 1);
  setenv("QEL_PYTHON3", QEL_BENCH_PYTHON3, 1);
  setenv("QEL_FAKE_LOG_SERVER", QEL_BENCH_FAKE_LOG_SERVER, 1);
  if (!ScanProfile()) {
    std::fprintf(stderr, "the profile scan in %s failed\n", dir);
    return false;
  }
  if (!plat::IniSet("WYX.INI", "Control", "LogForce", "No") || !plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"))
    return false;
  for (const char* lib : {QEL_BENCH_VOICEOBJ_LIB, QEL_BENCH_ASROBJ_LIB, QEL_BENCH_TTSOBJ_LIB})
    if (FAILED(com::RegisterServerLibrary(lib))) {
      std::fprintf(stderr, "cannot register %s\n", lib);
      return false;
    }
  // Started ahead of the voice object, and released after it in EndSpeechMachine, so the server is
  // there for the object's whole life.
  g_logServer = new FakeLogServer("refused", true);
  if (!g_logServer->Ready() || !AnswerLineOne()) {
    std::fprintf(stderr, "the log server or the call on line 1 did not start\n");
    return false;
  }
  return true;
}

void EndSpeechMachine() {
  g_voice.Reset();
  delete g_logServer;
  g_logServer = nullptr;
}

com::ComPtr<IDispatch> CreateObject(const char16_t* progId) {
  CLSID clsid{};
  com::ComPtr<IDispatch> object;
  if (CLSIDFromProgID(progId, &clsid) != S_OK) return object;
  // The result code is not looked at: a failed creation leaves 'object' null, and callers test for
  // that.
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid());
  return object;
}

HRESULT CallMember(IDispatch* object, const char16_t* name, std::vector<com::Variant> args, com::Variant* result) {
  // Takes the return value when the caller wants none, so that it is released here.
  com::Variant ignored;
  return com::CallByName(object, name, DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                         result ? result : &ignored);
}

// Messages are dispatched before each check, and the check comes before the deadline, so 'done' is
// tried at least once even with 'ms' at 0. The 2 ms sleep limits how finely the end of an
// operation can be timed.
bool PumpWhile(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string SpeechPath(const std::string& name) { return g_dir + "/" + name; }

double TakeHeardSeconds() {
  // One byte is one sample, so 24000 captured bytes are 3 s.
  double seconds = static_cast<double>(simboard::Heard(1).size()) / kMulawBytesPerSecond;
  simboard::ClearCaptures();
  return seconds;
}

double CallerSays(const std::string& text, int leadMs, int trailMs) {
  const std::string spoken = SpeechPath("spoken.ul");
  // The text is placed between single quotes for the shell, so it must not contain one itself.
  if (!Shell("espeak-ng -v en-us --stdout '" + text + "' | sox -t wav - -t raw -r 8000 -e mu-law -b 8 -c 1 '" +
             spoken + "' 2>/dev/null"))
    return 0;
  // Eight bytes make one millisecond at 8 kHz, so a lead of 500 ms is 4000 bytes.
  auto silence = [](int ms) { return std::string(static_cast<std::size_t>(ms) * 8, '\xFF'); };
  const std::string audio = silence(leadMs) + ReadText(spoken) + silence(trailMs);
  if (!WriteText(SpeechPath("caller.ul"), audio) ||
      !simboard::Source(1, "file:" + SpeechPath("caller.ul") + "@mulaw/8000").empty())
    return 0;
  // The length comes from the size of the recording, silence included, and not from waiting for it
  // to play.
  return static_cast<double>(audio.size()) / kMulawBytesPerSecond;
}
