/*
 * Detects the Nuance engine by opening and closing a test speech channel through the Java bridge,
 * then fills the profile for the recogniser. DoScan runs the detection as a chain in which a
 * failed step skips the later ones. After a successful test, a recogniser is written for each
 * voice channel that supports barge-in, followed by the settings they share. An engine that is not
 * found leads to warnings and a successful scan with no devices.
 */
#include "velim/nuvrscanner.h"

#include <cstdlib>
#include <string>

#include "javascan.h"
#include "velim/profile.h"

namespace {

constexpr TECHTYPE kNuTech = TECHTYPE_NuVR;
constexpr CJavaScan::Warnings kNuWarnings = {9, 5, 8, 3, 6, 7, 10, 11, 12};

struct Default {
  REGID id;
  const char* value;
};
// Written on each successful scan, replacing the values stored under these ids. The "%m" stays
// unexpanded in the profile, since the digit count is known only when a recognition starts.
constexpr Default kDefaults[] = {
    {REGID_NuanceYesNoObject, "nuance.so.SOYesNo"},
    {REGID_NuanceDigitObject, "nuance.so.SOSimpleDigitString"},
    {REGID_NuanceDigitsObject, "nuance.so.SOSimpleDigitString"},
    {REGID_NuanceIntObject, "nuance.so.SOQuantity"},
    {REGID_NuanceDateObject, "nuance.so.SODate"},
    {REGID_NuanceTimeObject, "nuance.so.SOTime"},
    {REGID_NuancePhonenumObject, "nuance.so.SONATelephoneNumber"},
    {REGID_NuanceAlphaObject, "nuance.so.SOAlphaDigitString"},
    {REGID_NuanceAlphanumObject, "nuance.so.SOAlphaDigitString"},
    {REGID_NuanceMoneyObject, "nuance.so.SOUSCurrency"},
    {REGID_NuanceYesNoParams, ""},
    {REGID_NuanceDigitParams, "setNumberDigits 1"},
    {REGID_NuanceDigitsParams, "setNumberDigits %m"},
    {REGID_NuanceIntParams, "setMinDigits 1 setMaxDigits 8"},
    {REGID_NuanceDateParams, ""},
    {REGID_NuanceTimeParams, ""},
    {REGID_NuancePhonenumParams, ""},
    {REGID_NuanceAlphaParams, ""},
    {REGID_NuanceAlphanumParams, ""},
    {REGID_NuanceMoneyParams, ""},
    {REGID_NuanceGrammarParams, ""},
};

}  // namespace

bool CNuVrScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  CJavaScan scan("NuVrScanner", kNuWarnings);
  const char* package = std::getenv("ORVELNUANCEPACKAGE");
  bool found = scan.AttemptInitJavaVM();
  if (!found) scan.Warn(kNuWarnings.jvmNotFound, "JavaVM not found");
  found = found && scan.FindBridge();
  // This check must come before the test channel, whose argument list would otherwise be built
  // from a null pointer.
  if (found && !package) scan.Warn(kNuWarnings.jstring, "Could not allocate jstring"), found = false;
  found = found && scan.OpenTestChannel({"-package", package, CJavaScan::ResourceManagerText(), "audio.Device=dxxxB1C1",
                                         "audio.Dialogic_Orvel.DebugLevel=0", "config.DebugLevel=2"});
  found = found && scan.CloseTestChannel();
  // Runs whether or not detection succeeded, so it stays ahead of the early return below.
  scan.ReleaseJavaVM();
  if (!found) return scan.Warn(4, "Nuance SpeechObjects not detected."), true;
  return ProcessMediaDevices(devCount) && WriteCommonRegInfo();
}

bool CNuVrScanner::ProcessMediaDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  int channels = 0;
  // An unreadable channel count is taken as no channels: the scan goes on and still writes the
  // shared settings. An unreadable barge-in flag, in contrast, fails the scan.
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) channels = 0;
  for (int j = 0; j < channels; ++j) {
    bool bargeIn = false;
    if (!p.GetDevBool(TECHTYPE_R4DxMedia, j, REGID_R4DxSupportsBargeIn, &bargeIn)) return false;
    if (!bargeIn) continue;
    // Recognisers are numbered without gaps while j keeps the voice channel's own index. With
    // barge-in on channels 2 and 5, recogniser 0 is tied to channel 2 and recogniser 1 to channel
    // 5.
    if (!WriteJavaDevice(p, kNuTech, *count, j, "NuanceSO%u", "Nuance Speech Objects VR %u")) return false;
    ++*count;
  }
  return true;
}

bool CNuVrScanner::WriteCommonRegInfo() {
  CTechProfile& p = *m_pProfile;
  // The package is stored as a variable name between percent signs, not as the path DoScan read
  // from the environment.
  const std::string params = "-package %ORVELNUANCEPACKAGE% " + CJavaScan::ResourceManagerText() +
                             " audio.Dialogic_Orvel.DebugLevel=0 client.NoSpeechTimeoutSecs=5.0"
                             " client.TooMuchSpeechTimeoutSecs=10.0 client.RecognizerTooSlowTimeoutSecs=30.0"
                             " client.MinPreSpeechSilenceSecs=0.1 config.DebugLevel=2 config.RecClientPort=9200";
  if (!p.SetTechStr(kNuTech, REGID_NuanceSpeechChannelParams, params.c_str())) return false;
  for (const Default& d : kDefaults)
    if (!p.SetTechStr(kNuTech, d.id, d.value)) return false;
  for (REGID id : {REGID_NuanceNativeStackSize, REGID_NuanceJavaStackSize, REGID_NuanceMinHeapSize,
                   REGID_NuanceMaxHeapSize})
    if (!p.SetTechInt(kNuTech, id, 0)) return false;
  return true;
}
