/*
 * Writes the SpeechPearl part of the technology profile once the engine has proved that it can be
 * created. DoScan settles the installation directory, derives the two parameter file paths from
 * it, creates and destroys one engine as a probe, and then writes the paths, the recognisers and
 * the settings common to them. The writes are chained with &&, so the first that fails ends the
 * scan with false and leaves the earlier ones in the profile.
 */
#include "velim/spvrscanner.h"

#include <cstdio>
#include <cstring>

#include "inikeys/ini_keys.h"
#include "speech/speechpearl.h"
#include "velim/profile.h"
#include "velim/vrshared.h"

namespace {

constexpr TECHTYPE kSpTech = TECHTYPE_SPVR;
constexpr const char* kDefaultDir = "\\Philips";
// Set on an array index before it goes to CdDown, which is also given plain REGIDs: entry 4 is
// passed as 0x80000004.
constexpr int kSpIndexBit = static_cast<int>(0x80000000u);

struct KindDefaults {
  const char* resource;
  int type;
};
// YesNo, Digit, Digits, Int, Date, Time, Phonenum, Alpha, Alphanum, Money.
constexpr KindDefaults kKinds[] = {{"YesNo", 1}, {"Digit", 3},    {"Digits", 3}, {"Int", 0},      {"TDate", 4},
                                   {"Time", 3},  {"Phonenum", 3}, {"Alpha", 3},  {"Alphanum", 3}, {"Money", 3}};

}  // namespace

bool CSPVrScanner::GetPhilipsDir(char* buffer, int size, bool* found) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  const std::string dir = ini_read(ini_key::SpeechPearl_PhilipsDir);
  std::snprintf(buffer, static_cast<size_t>(size), "%s", dir.c_str());
  *found = buffer[0] != '\0';
  return true;
}

bool CSPVrScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  char dir[260];
  bool found = false;
  GetPhilipsDir(dir, sizeof dir, &found);
  if (!found) std::snprintf(dir, sizeof dir, "%s", kDefaultDir);
  char prm[600], vad[600];
  std::snprintf(prm, sizeof prm, "%s\\SpeechPearl\\Start\\prm\\Client.prm", dir);
  std::snprintf(vad, sizeof vad, "%s\\SpeechDetector\\sample\\prm\\vad.prm", dir);
  uint32_t engine = 0;
  // An engine that cannot be created is no scan error: the result is true with a device count of
  // 0, and nothing is written.
  if (DS_SP_create(&engine, dir, prm) != DS_SP_OK) return true;
  DS_SP_destroy(engine);
  CTechProfile& p = *m_pProfile;
  return p.SetTechStr(kSpTech, REGID_PhilipsSystemDir, dir) && p.SetTechStr(kSpTech, REGID_PhilipsParameterFile, prm) &&
         p.SetTechStr(kSpTech, REGID_PhilipsVADParameterFile, vad) && ProcessCSPMediaDevices(devCount) &&
         WriteCommonRegInfo();
}

bool CSPVrScanner::ProcessCSPMediaDevices(int* count) {
  return WriteBargeInRecognisers(*m_pProfile, kSpTech, "SPVr%u", "Philips SpeechPearl8 %u", count);
}

bool CSPVrScanner::WriteCommonRegInfo() {
  CTechProfile& p = *m_pProfile;
  if (!p.SetTechStr(kSpTech, REGID_PhilipsAudioFormat, "muLaw") ||
      !p.SetTechInt(kSpTech, REGID_PhilipsReserveResourcesCount, static_cast<int>(std::size(kKinds))))
    return false;
  // Each pass starts again from the technology's key, because CdDown moves the current position.
  for (size_t i = 0; i < std::size(kKinds); ++i)
    if (!p.CdTech(kSpTech) || !p.CdDown(REGID_PhilipsReserveResources) || !p.CdDown(static_cast<int>(i) | kSpIndexBit) ||
        !p.SetStr(REGID_PhilipsReserveResource, kKinds[i].resource))
      return false;
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    // Each kind owns three consecutive ids, resource, attribute and type, so the order of kKinds
    // must match the order of the REGIDs. For TDate k is 4: the name goes to
    // REGID_PhilipsYesNoResource + 12 and the type 4 to + 14.
    const REGID base = static_cast<REGID>(REGID_PhilipsYesNoResource + 3 * static_cast<int>(k));
    if (!p.SetTechStr(kSpTech, base, kKinds[k].resource) || !p.SetTechStr(kSpTech, static_cast<REGID>(base + 1), "Result") ||
        !p.SetTechInt(kSpTech, static_cast<REGID>(base + 2), kKinds[k].type))
      return false;
  }
  return p.SetTechStr(kSpTech, REGID_PhilipsGrammarAttribute, "Result") &&
         p.SetTechInt(kSpTech, REGID_PhilipsGrammarType, 3) &&
         p.SetTechStr(kSpTech, REGID_PhilipsWordspotResource, "Wordspot") &&
         p.SetTechStr(kSpTech, REGID_PhilipsWordspotAttribute, "WordspotResult");
}
