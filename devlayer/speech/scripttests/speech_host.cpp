// speech-lhnu8-engine <settings.pym> [program.kx ...]: the stand-alone host on the
// simulated board, its voice channels and analog trunks scanned into the
// profile with an L&H RealSpeak speech device and a Nuance 8 recogniser on
// each voice channel, before the engine starts. QEL_SPEECH_SAY queues what
// the caller says, utterances separated by ";", each
// "words|confidence|interpretation". With
// QEL_SPEECH_CAPTURE naming a folder, the engine's exit writes there what
// the first voice channel played (transmitted.ulaw), what the caller on
// line 1 heard (heard.ulaw) and what its recogniser read (read.ulaw).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host_start.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "velim/lhttsscanner.h"
#include "velim/nu8vrscanner.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/r4agtrunkscanner.h"
#include "velim/r4dxmediascanner.h"
#include "velim/scanmgr.h"

namespace {

using SayFn = void (*)(const char*, const char*, int, const char*);
using HeardFn = int (*)(const char*, char*, int);
using CaptureFn = int (*)(const char*, const char*);

constexpr const char* kChannel = "dxxxB1C1";
constexpr const char* kLine = "1";

bool ScanDevices(CTechProfile& profile) {
  static CQuietScanMonitor monitor;
  static CR4DxMediaScanner channels;
  static CR4AgTrunkScanner trunks;  // a task answers the caller on the line
  static CLHTtsScanner speech;
  if (!CScanMgr::RegisterScanner(channels, monitor) || !CScanMgr::RegisterScanner(trunks, monitor) ||
      !CScanMgr::RegisterScanner(speech, monitor) || !CScanMgr::Scan(profile, monitor))
    return false;
  // The simulated channels hear the caller while they play.
  int count = 0;
  if (!profile.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (!profile.SetDevBool(TECHTYPE_R4DxMedia, i, REGID_R4DxSupportsBargeIn, true)) return false;
  // The recogniser's scan after them, added to the profile's list of
  // technologies as the scan manager adds the others.
  CNu8VrScanner recogniser;
  int techs = 0, devices = 0;
  return recogniser.Scan(profile) && profile.CdTech(TECHTYPE_Nu8VR) && profile.GetInt(REGID_DevCount, &devices) &&
         (devices == 0 || (profile.CdRoot() && profile.GetInt(REGID_TechCount, &techs) &&
                           profile.Cd(REGID_TechTypes, ProfileNumber(techs)) &&
                           profile.SetInt(REGID_TechType, TECHTYPE_Nu8VR) && profile.CdRoot() &&
                           profile.SetInt(REGID_TechCount, techs + 1)));
}

bool QueueUtterances() {
  const char* text = std::getenv("QEL_SPEECH_SAY");
  if (!text) return true;
  SayFn say = nullptr;
  BindProc(LoadLibrary("speechsim.dll"), "SpeechSimSay", say);
  if (!say) return false;
  std::istringstream all(text);
  for (std::string utterance; std::getline(all, utterance, ';');) {
    std::istringstream parts(utterance);
    std::string words, confidence, interpretation;
    std::getline(parts, words, '|');
    std::getline(parts, confidence, '|');
    std::getline(parts, interpretation);
    say(nullptr, words.c_str(), std::atoi(confidence.c_str()), interpretation.c_str());
  }
  return true;
}

CaptureFn g_capture = nullptr;
HeardFn g_heard = nullptr;

// Bound before the engine starts, with a first call that makes the record of
// heard audio: made before the engine's exit callback is registered, it is
// torn down only after that callback has written it.
bool BindCaptures() {
  if (!std::getenv("QEL_SPEECH_CAPTURE")) return true;
  BindProc(LoadLibrary("simboard.dll"), "simboard_write_capture", g_capture);
  BindProc(LoadLibrary("speechsim.dll"), "SpeechSimHeard", g_heard);
  if (!g_capture || !g_heard) return false;
  g_heard(kChannel, nullptr, 0);
  return true;
}

void WriteCaptures() {
  const char* dir = std::getenv("QEL_SPEECH_CAPTURE");
  if (!dir || !g_capture || !g_heard) return;
  const std::string folder = std::string(dir) + "/";
  g_capture((std::string("transmitted:") + kChannel).c_str(), (folder + "transmitted.ulaw").c_str());
  g_capture((std::string("heard:") + kLine).c_str(), (folder + "heard.ulaw").c_str());
  std::string read(static_cast<size_t>(g_heard(kChannel, nullptr, 0)), '\0');
  g_heard(kChannel, read.data(), static_cast<int>(read.size()));
  std::ofstream(folder + "read.ulaw", std::ios::binary).write(read.data(), static_cast<std::streamsize>(read.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: speech-lhnu8-engine <settings.pym> [program.kx ...]\n");
    return 1;
  }
  HMODULE lib = LoadLibrary("engine.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  CTechProfile profile;
  if (!start || !ScanDevices(profile) || !profile.Save() || !QueueUtterances() || !BindCaptures()) {
    std::fprintf(stderr, "speech-lhnu8-engine: the engine or the speech devices could not be set up\n");
    return 1;
  }
  PymStartParams* params = start_params_from_args(argc, argv);
  params->exitCallback = &WriteCaptures;
  start(params);
}
