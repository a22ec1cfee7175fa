// speech-lhnu8-engine <settings.pym> [program.kx ...]: the stand-alone host on the
// simulated board, its voice channels scanned into the profile with an L&H
// RealSpeak speech device and a Nuance 8 recogniser on each, before the
// engine starts. QEL_SPEECH_SAY queues what the caller says, utterances
// separated by ";", each "words|confidence|interpretation".
#include <cstdio>
#include <cstdlib>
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
#include "velim/r4dxmediascanner.h"
#include "velim/scanmgr.h"

namespace {

using SayFn = void (*)(const char*, const char*, int, const char*);

bool ScanDevices(CTechProfile& profile) {
  static CQuietScanMonitor monitor;
  static CR4DxMediaScanner channels;
  static CLHTtsScanner speech;
  if (!CScanMgr::RegisterScanner(channels, monitor) || !CScanMgr::RegisterScanner(speech, monitor) ||
      !CScanMgr::Scan(profile, monitor))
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: speech-lhnu8-engine <settings.pym> [program.kx ...]\n");
    return 1;
  }
  HMODULE lib = LoadLibrary("engine.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  CTechProfile profile;
  if (!start || !ScanDevices(profile) || !profile.Save() || !QueueUtterances()) {
    std::fprintf(stderr, "speech-lhnu8-engine: the engine or the speech devices could not be set up\n");
    return 1;
  }
  start(start_params_from_args(argc, argv));
}
