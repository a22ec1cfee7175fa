// ivr-profile [--board [--on-hook-delay MS]] [<prompt file> <language file>]:
// writes the device profile into the Windows directory: the trunk and media
// device of the simulated telephone line or, with --board, what the scan of
// the simulated board finds (analog trunks paired with their voice channels,
// each trunk with the on-hook delay given); and, for the IVR demo, the prompt
// file "digits" and the language "English".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inikeys/ini_keys.h"
#include "platform/dynlib.h"
#include "platform/path.h"
#include "velim/dataformat.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/r4agtrunkscanner.h"
#include "velim/r4dxmediascanner.h"
#include "velim/regid.h"
#include "velim/scanmgr.h"
#include "velim/simscanners.h"

namespace {

bool AddPromptFile(const char* id, const char* path) {
  CProfile p;
  return p.Cd(REGID_IPFs, ProfileNumber(0)) && p.SetStr(REGID_IPFName, id) &&
         p.SetStr(REGID_IPFFile, path) && p.SetInt(REGID_AudioFormatCoding, CODING_Linear) &&
         p.SetInt(REGID_AudioFormatSamplesPerSecond, 8000) &&
         p.SetInt(REGID_AudioFormatBitsPerSample, 16) &&
         p.SetInt(REGID_AudioFormatChannelCount, 1) && p.CdRoot() && p.SetInt(REGID_IPFCount, 1);
}

bool AddLanguage(const char* name, const char* path) {
  CProfile p;
  return p.Cd(REGID_Languages, ProfileNumber(0)) && p.SetStr(REGID_LanguageName, name) &&
         p.SetStr(REGID_LanguageFile, path) && p.CdRoot() && p.SetInt(REGID_LanguageCount, 1);
}

// What the site sets on each analog trunk: the simulated lines deliver the
// caller's number, and, when given, the pause after an on-hook before the
// trunk takes calls again.
bool SetTrunkEntries(CTechProfile& profile, int onHookDelayMs) {
  int count = 0;
  if (!profile.GetTechInt(TECHTYPE_R4AgTrunk, REGID_DevCount, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (!profile.SetDevBool(TECHTYPE_R4AgTrunk, i, REGID_ANISupported, true) ||
        (onHookDelayMs >= 0 && !profile.SetDevInt(TECHTYPE_R4AgTrunk, i, REGID_OnHookDelayMs, onHookDelayMs)))
      return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool board = argc > 1 && std::strcmp(argv[1], "--board") == 0;
  if (board) --argc, ++argv;
  int onHookDelayMs = -1;
  if (board && argc > 2 && std::strcmp(argv[1], "--on-hook-delay") == 0) {
    char* end = nullptr;
    onHookDelayMs = static_cast<int>(std::strtol(argv[2], &end, 10));
    if (*end || onHookDelayMs < 0) onHookDelayMs = -2;
    argc -= 2, argv += 2;
  }
  if ((argc != 1 && argc != 3) || onHookDelayMs == -2) {
    std::fprintf(stderr, "usage: ivr-profile [--board [--on-hook-delay MS]] [<prompt file> <language file>]\n");
    return 2;
  }
  const bool prompts = argc == 3;
  if (ini_read(ini_key::Profile_Path).empty()) {
    std::fprintf(stderr,
                 "ivr-profile: %s/Velim.INI names no folder for the profile: write [Profile] Path=Profile "
                 "there (QEL_WINDIR chooses the folder)\n",
                 plat::WindowsDir().c_str());
    return 1;
  }
  // The device layer reports through its client, the engine library.
  if (!LoadLibrary("engine.dll")) {
    std::fprintf(stderr, "ivr-profile: cannot load the engine library\n");
    return 1;
  }
  CQuietScanMonitor monitor;
  CSimTrunkScanner simTrunk;
  CSimMediaScanner simMedia;
  CR4AgTrunkScanner agTrunk;
  CR4DxMediaScanner dxMedia;
  // The voice channels first: the trunks' scan pairs them with what is there.
  CTechScanner& first = board ? static_cast<CTechScanner&>(dxMedia) : simTrunk;
  CTechScanner& second = board ? static_cast<CTechScanner&>(agTrunk) : simMedia;
  CTechProfile profile;
  if (!CScanMgr::RegisterScanner(first, monitor) || !CScanMgr::RegisterScanner(second, monitor) ||
      !CScanMgr::Scan(profile, monitor) || (board && !SetTrunkEntries(profile, onHookDelayMs)) ||
      (prompts && (!AddPromptFile("digits", argv[1]) || !AddLanguage("English", argv[2]))) ||
      !profile.Save()) {
    std::fprintf(stderr, "ivr-profile: the profile could not be written\n");
    return 1;
  }
  return 0;
}
