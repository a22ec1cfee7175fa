/*
 * Fills the profile with what the RealSpeak technology offers: its voices, its server settings and
 * its devices. DoScan first probes for the engine library, then writes the personalities, and only
 * if that worked the settings and devices. Settings pass from the ini through the scanner's own
 * members into the profile. Devices are derived from the counts already stored for voice channels
 * and wave devices, so those must be in the profile before this scan. A profile write that fails
 * ends the scan with false, leaving the earlier entries in place.
 */
#include "velim/lhttsscanner.h"

#include <cstdio>
#include <string>

#include "inikeys/ini_keys.h"
#include "speech/lhstts.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/r4hotswapsource.h"

namespace {

constexpr TECHTYPE kTech = TECHTYPE_LHTTS;
constexpr TTSRETVAL kLibraryMissing = -1;

// Row j is the engine's language j up to row 3 and j - 1 after it (two rows
// name language 3).
constexpr const char* kLanguageNames[CLHTtsScanner::kLanguages] = {
    "US English",         "Spanish",         "French",         "Netherlands Dutch",   "Dutch",
    "British English",    "German",          "Italian",        "Japanese",            "Korean",
    "Egyptian Arabic",    "Mandarin B5",     "Brazilian Portugese", "Russian",         "Mexican Spanish",
    "Belgian Dutch",      "Swedish",         "Norwegian",      "Mandarin GB",         "Australian English",
    "Canadian French",    "Cantonese B5",    "Cantonese GB",   "Danish",              "Portugal Portuguese",
    "Poland Polish",      "Armenia Armenian", "Ukrainian",     "Greek",               "Vietnamese",
    "Malay",              "Pakistan Urdu",   "Indonesia Bahasa", "Iran Farsi",        "Belarusian",
    "Czech",              "Hungarian",       "India Tamil",    "Thailand Thai",       "Turkish",
    "Taiwanese",          "India Hindi",     "Taiwan Mandarin B5", "Taiwan Mandarin GB", "Belgian French",
    "Indian English",     "Basque",
};

// Rows 3 and 4 both give 3, and each later row is one lower than its position: the last row, 46,
// gives 45.
int LanguageIndex(int row) { return row <= 3 ? row : row - 1; }

// Text that is too long is cut to fit and still terminated. The "%s" keeps percent signs in a
// setting from being read as format directives.
void CopyText(char* out, std::size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

}  // namespace

bool CLHTtsScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  // Stopping a null engine serves only as a probe; any other status means the library answered. A
  // missing library is no error: the scan succeeds with 0 devices and writes nothing.
  if (TtsStop(nullptr) == kLibraryMissing) return true;
  const bool personalities = WritePersonalities();
  return personalities && WriteDevices(devCount);
}

bool CLHTtsScanner::WritePersonalities() {
  CTechProfile& p = *m_pProfile;
  for (int j = 0; j < CLHTtsScanner::kLanguages; ++j) {
    for (int voice = 0; voice < 2; ++voice) {
      // Female and male alternate within a language: row 4 gives personality 8 for the female
      // voice and 9 for the male one.
      const int n = 2 * j + voice;
      // CdDown moves relative to the current place in the profile, so each entry starts again from
      // the technology's root. Without CdTech the second entry would be nested below the first.
      if (!p.CdTech(kTech) || !p.CdDown(REGID_Personalities) || !p.CdDown(ProfileNumber(n)) ||
          !p.SetInt(REGID_LHTtsVoiceIndex, voice) || !p.SetInt(REGID_LHTtsLanguageIndex, LanguageIndex(j)) ||
          !p.SetStr(REGID_LHTtsVoice, voice ? "Male" : "Female") || !p.SetStr(REGID_LHTtsLanguage, kLanguageNames[j]))
        return false;
    }
  }
  return p.SetTechInt(kTech, REGID_PersonalityCount, 2 * CLHTtsScanner::kLanguages);
}

bool CLHTtsScanner::WriteDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  CopyText(address, sizeof address, ini_read(ini_key::LHRealSpeak_IPAddress));
  port = ini_read(ini_key::LHRealSpeak_Port);
  CopyText(serviceName, sizeof serviceName, ini_read(ini_key::LHRealSpeak_ServiceName));
  CopyText(enginePath, sizeof enginePath, ini_read(ini_key::LHRealSpeak_EnginePath));
  // Empty strings and a negative port are left out of the profile; port 0 is written.
  if ((*address && !p.SetTechStr(kTech, REGID_LHTtsIPAddress, address)) ||
      (*serviceName && !p.SetTechStr(kTech, REGID_LHTtsService, serviceName)) ||
      (port >= 0 && !p.SetTechInt(kTech, REGID_LHTtsPort, port)) ||
      (*enginePath && !p.SetTechStr(kTech, REGID_LHTtsLibLocation, enginePath)))
    return false;
  int channels = 0, waves = 0;
  // A count that cannot be read is taken as no devices of that kind, not as a failure.
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) channels = 0;
  if (!p.GetTechInt(TECHTYPE_WaveMedia, REGID_DevCount, &waves)) waves = 0;
  for (int i = 0; i < channels; ++i)
    if (!WriteDevice(i, TECHTYPE_R4DxMedia, i)) return false;
  // Wave devices are numbered after the voice channels, while their server index starts at 0: with
  // 4 channels, wave device 1 becomes device 5.
  for (int j = 0; j < waves; ++j)
    if (!WriteDevice(channels + j, TECHTYPE_WaveMedia, j)) return false;
  *count = channels + waves;
  return true;
}

bool CLHTtsScanner::WriteDevice(int device, TECHTYPE server, int index) {
  CTechProfile& p = *m_pProfile;
  char name[32], description[1024];
  std::snprintf(name, sizeof name, "LHTts%u", static_cast<unsigned>(device));
  std::snprintf(description, sizeof description, "L&H RealSpeak Text-to-Speech %u", static_cast<unsigned>(device));
  if (!p.SetDevStr(kTech, device, REGID_DevName, name) || !p.SetDevStr(kTech, device, REGID_Description, description) ||
      !SetProxyServer(p, kTech, device, server, index))
    return false;
  // The fixed audio format and the multicast group below apply to voice channels only.
  if (server != TECHTYPE_R4DxMedia) return true;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char group[32];
    // Four channels share one board group: indexes 0 to 3 give dxxxB1, index 4 gives dxxxB2.
    std::snprintf(group, sizeof group, "dxxxB%d", index / 4 + 1);
    if (!p.SetDevMulticastGroup(kTech, device, group, "R4 Hotswap")) return false;
  }
  return p.SetDevInt(kTech, device, REGID_AudioFormatCoding, CODING_Mulaw) &&
         p.SetDevInt(kTech, device, REGID_AudioFormatSamplesPerSecond, 8000) &&
         p.SetDevInt(kTech, device, REGID_AudioFormatBitsPerSample, 8) &&
         p.SetDevInt(kTech, device, REGID_AudioFormatChannelCount, 1);
}
