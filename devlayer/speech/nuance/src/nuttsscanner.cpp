/*
 * Detects Vocalizer by opening a test channel in the Java machine and asking the bridge whether
 * the engine exists, then writes the devices and voices to the profile. Each step of the detection
 * runs only if those before it succeeded, and the machine is released before anything is written.
 * A missing engine gives a warning and no devices, but the scan itself succeeds.
 */
#include "velim/nuttsscanner.h"

#include <cstdlib>
#include <string>

#include "inikeys/ini_keys.h"
#include "javascan.h"
#include "velim/profile.h"
#include "velim/profileentry.h"

namespace {

constexpr TECHTYPE kTech = TECHTYPE_NuTTS;
constexpr CJavaScan::Warnings kWarnings = {5, 6, 7, 8, 9, 11, 12, 3, 4};
constexpr const char* kVoiceNames[CNuTTSScanner::kVoices] = {"Jessica", "Roger",   "Nigel",  "Rik",
                                                         "Pierre",  "Helga",   "Gerhard", "Leonardo",
                                                         "Vegard",  "Carlos",  "AnneMarie", "Ingmar"};

}  // namespace

bool CNuTTSScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  CJavaScan scan("NuTTSScanner", kWarnings);
  const char* package = std::getenv("ORVELNUANCEPACKAGE");
  bool found = scan.AttemptInitJavaVM();
  if (!found) scan.Warn(kWarnings.jvmNotFound, "JavaVM not found");
  found = found && scan.FindBridge();
  // Must come before the channel is opened: found turns false here, so the argument list below is
  // never built from a null package.
  if (found && !package) scan.Warn(kWarnings.jstring, "Could not allocate jstring"), found = false;
  const std::string resource = "tts.ResourceName=" + ini_read(ini_key::NUANCE_TtsResourceName);
  found = found && scan.OpenTestChannel({"-package", package, CJavaScan::ResourceManagerText(), "audio.Device=dxxxB1C1",
                                         "audio.Dialogic_Orvel.DebugLevel=0", "config.DebugLevel=2", resource});
  bool vocalizer = false;
  if (found) {
    bool method = false;
    scan.CallIndexBool("VocalizerExists", &method, &vocalizer);
    // Tells a bridge without the method from one that answers no.
    if (!method) scan.Warn(10, "VocalizerExists not found");
    found = scan.CloseTestChannel();
  }
  scan.ReleaseJavaVM();
  if (!found || !vocalizer) return scan.Warn(13, "Nuance Vocalizer not detected."), true;
  return ProcessMediaDevices(devCount) && ProcessVoices();
}

bool CNuTTSScanner::ProcessMediaDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  int channels = 0;
  // An unreadable count is taken as no channels. Otherwise each media channel gets one speech
  // device of the same index.
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) channels = 0;
  for (int i = 0; i < channels; ++i)
    if (!WriteJavaDevice(p, kTech, i, i, "NuTTS%u", "Nuance Vocalizer Text-to-Speech %u")) return false;
  *count = channels;
  return true;
}

bool CNuTTSScanner::ProcessVoices() {
  CTechProfile& p = *m_pProfile;
  for (int i = 0; i < kVoices; ++i)
    if (!p.CdTech(kTech) || !p.CdDown(REGID_Personalities) || !p.CdDown(ProfileNumber(i)) ||
        !p.SetStr(REGID_NuTTSResourceName, kVoiceNames[i]))
      return false;
  return p.SetTechInt(kTech, REGID_PersonalityCount, kVoices);
}
