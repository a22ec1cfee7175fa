// CSapiTtsScanner: the modes, their personalities and the devices.
#include "velim/sapittsscanner.h"

#include "com/classreg.h"
#include "sapilanguages.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/sapittsscan.h"

// Finds the SAPI 4 speech modes on this machine and writes them to the profile, where CSapiTTS
// later looks up the one to select. Each mode gets an entry with its description and a personality
// that points at it, and the media devices follow once the modes are done. A machine without SAPI
// gives a warning and no devices, but the scan still succeeds. An error while listing the modes
// fails it.
#define SCANSTORE() ErrStore("SapiTtsScanner", __LINE__)

using namespace sapitts;

namespace {
// Indexed by the mode's gender value, so the order must follow the SAPI constants; WriteModeInfo
// rejects values above GENDER_MALE before it looks here.
const char* const kGenders[] = {"Neutral", "Female", "Male"};
}  // namespace

bool CSapiTtsScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  if (FAILED(CoInitialize(nullptr))) {
    SCANSTORE(), Warn_(9, "CSapiTtsScanner::DoScan() cannot CoInitialize().");
    return true;
  }
  IAudioTel* tel = nullptr;
  if (FAILED(CreateInstance(CLSID_AudioDestTel, IID_IAudioTel, reinterpret_cast<void**>(&tel)))) {
    SCANSTORE(), Warn_(10, "SAPI 4.0 Text-to-Speech not found (AudioDestTel).");
    CoUninitialize();
    return true;
  }
  // Made only to see whether the telephony destination is installed, so it is given back at once.
  tel->Release();
  ITTSEnum* modes = nullptr;
  if (FAILED(CreateInstance(CLSID_TTSEnumerator, IID_ITTSEnum, reinterpret_cast<void**>(&modes)))) {
    SCANSTORE(), Warn_(12, "SAPI 4.0 Text-to-Speech not found (TTSEnumerator).");
    CoUninitialize();
    return true;
  }
  // The result is kept until the enumerator and COM have been released, so a failure cleans up as
  // well.
  const bool ok = ProcessModes(*modes);
  modes->Release();
  CoUninitialize();
  return ok && ProcessMediaDevices(devCount);
}

bool CSapiTtsScanner::ProcessModes(ITTSEnum& modes) {
  TTSMODEINFO mode{};
  ULONG fetched = 0;
  // At the end of the list Next still succeeds but fetches nothing, so FAILED catches real errors
  // only and the loop stops on the count.
  if (FAILED(modes.Next(1, &mode, &fetched))) return SCANSTORE(), Err_(11, "Could not get a mode");
  int m = 0;
  while (fetched == 1) {
    if (!WriteModeInfo(mode, m) || !WritePersonality(m)) return false;
    // The number names both the mode entry and its personality. Three modes give entries 0, 1 and
    // 2, and a count of 3 for each.
    ++m;
    if (FAILED(modes.Next(1, &mode, &fetched))) return SCANSTORE(), Err_(1, "Could not get next mode");
  }
  return m_pProfile->SetTechInt(TECHTYPE_SapiTTS, REGID_SapiTTSModeCount, m) &&
         m_pProfile->SetTechInt(TECHTYPE_SapiTTS, REGID_PersonalityCount, m);
}

bool CSapiTtsScanner::WriteModeInfo(const TTSMODEINFO& mode, int m) {
  CTechProfile& p = *m_pProfile;
  const std::string engine = com::GuidToString(mode.gEngineID);
  const std::string id = com::GuidToString(mode.gModeID);
  if (mode.wGender > GENDER_MALE) return SCANSTORE(), Err_(8, "Bad gender type");
  // CdTech starts again from the technology's root, so the previous mode's position does not
  // matter. The chain stops at the first step that fails.
  return p.CdTech(TECHTYPE_SapiTTS) && p.CdDown(REGID_SapiTTSModes) && p.CdDown(ProfileNumber(m)) &&
         p.SetStr(REGID_SapiTTSEngineID, engine.c_str()) && p.SetStr(REGID_SapiTTSMfgName, mode.szMfgName) &&
         p.SetStr(REGID_SapiTTSProductName, mode.szProductName) && p.SetStr(REGID_SapiTTSModeID, id.c_str()) &&
         p.SetStr(REGID_SapiTTSModeName, mode.szModeName) &&
         p.SetStr(REGID_SapiTTSLanguage, LanguageNameOf(mode.language.LanguageID).c_str()) &&
         p.SetStr(REGID_SapiTTSDialect, mode.language.szDialect) && p.SetStr(REGID_SapiTTSSpeaker, mode.szSpeaker) &&
         p.SetStr(REGID_SapiTTSStyle, mode.szStyle) && p.SetStr(REGID_SapiTTSGender, kGenders[mode.wGender]) &&
         p.SetInt(REGID_SapiTTSAge, mode.wAge);
}

bool CSapiTtsScanner::WritePersonality(int m) {
  CTechProfile& p = *m_pProfile;
  // The link starts out one to one, and SelectedModeId follows it from personality to mode.
  return p.CdTech(TECHTYPE_SapiTTS) && p.CdDown(REGID_Personalities) && p.CdDown(ProfileNumber(m)) &&
         p.SetInt(REGID_SapiTTSModeIndex, m);
}

bool CSapiTtsScanner::ProcessMediaDevices(int* count) {
  return WriteSapiTtsMediaDevices(*m_pProfile, TECHTYPE_SapiTTS, {"SAPITTS%u", "SAPI Text-to-Speech %u"}, count);
}
