/*
 * Enters one SpeechWorks recogniser in the profile for each channel of the R4DxMedia technology.
 * DoScan first tries whether the library can make a dialog factory, then takes the channel count
 * from the profile, which must therefore already hold it. Each device gets its names, its media
 * channel as proxy server and the services, dialogs and vocabularies listed in the INI file. The
 * dialog module names common to all devices are written last, and the device count is reported
 * only once every device has been written.
 */
#include "velim/swvrscanner.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "inikeys/ini_keys.h"
#include "speech/altdm.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

#define SCANSTORE() ErrStore("SwVrScanner", __LINE__)

namespace {

constexpr TECHTYPE kSwTech = TECHTYPE_SWVR;
// Includes the terminating zero and equals CSWVR's kNameSize.
constexpr int kValueSize = 260;

struct Dialog {
  REGID id;
  const char* name;
};
constexpr Dialog kDialogs[] = {
    {REGID_SwVrYesNoDialog, "Standard_ALTdmYesNo"},       {REGID_SwVrDigitDialog, "Standard_ALTdmDigit"},
    {REGID_SwVrDigitsDialog, "Standard_ALTdmDigits"},     {REGID_SwVrIntDialog, "Standard_ALTdmInt"},
    {REGID_SwVrDateDialog, "Standard_ALTdmDate"},         {REGID_SwVrTimeDialog, "Standard_ALTdmTimeOfDay"},
    {REGID_SwVrPhoneNumberDialog, "Standard_ALTdmPhoneNumber"}, {REGID_SwVrAlphaDialog, "Standard_ALTdmAlpha"},
    {REGID_SwVrAlphaNumDialog, "Standard_ALTdmAlphanum"}, {REGID_SwVrMoneyDialog, "Standard_ALTdmCurrency"},
    {REGID_SwVrGrammarDialog, "Standard_ALTdmRaw"},
};

// Key "<prefix><n>" of Velim.INI [SpeechWorks], at most size - 1 characters.
bool ReadKey(const char* prefix, int n, char* buffer, int size, bool* found) {
  // Leaves an empty string in the buffer before the key is read.
  std::memset(buffer, 0, static_cast<size_t>(size));
  // Number and prefix are joined without a separator: "Service" and 1 read the key "Service1".
  const std::string value = ini_read(ini_key::SpeechWorks, prefix + std::to_string(n));
  // Cuts a longer value to size - 1 characters and always terminates it.
  std::snprintf(buffer, static_cast<size_t>(size), "%s", value.c_str());
  *found = buffer[0] != '\0';
  // A missing key is no error; callers have to look at found.
  return true;
}

}  // namespace

// The three readers share one signature so that WriteAutoParamInfo can call them through a table
// of member pointers.
bool CSwVrScanner::GetNextService(int n, char* buffer, int size, bool* found) {
  return ReadKey("Service", n, buffer, size, found);
}
bool CSwVrScanner::GetNextDialog(int n, char* buffer, int size, bool* found) {
  return ReadKey("Dialog", n, buffer, size, found);
}
bool CSwVrScanner::GetNextVocab(int n, char* buffer, int size, bool* found) {
  return ReadKey("Vocabulary", n, buffer, size, found);
}

bool CSwVrScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  ALTdmDialogFactory* factory = nullptr;
  // Without the library the scan still succeeds, with a warning and a count of 0.
  if (ALTdmFactoryCreate(&factory, nullptr, nullptr) != ALTdm_FUNC_RESULT_SUCCESS)
    return SCANSTORE(), Warn_(1, "No SpeechWorks drivers found."), true;
  // The factory served only as a test and is not kept.
  ALTdmFactoryDestroy(factory);
  int channels = 0;
  if (!m_pProfile->GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) return false;
  if (channels == 0) return true;
  for (int i = 0; i < channels; ++i)
    if (!WriteResourceInfo(i)) return false;
  *devCount = channels;
  return WriteCommonRegInfo();
}

bool CSwVrScanner::WriteResourceInfo(int i) {
  CTechProfile& p = *m_pProfile;
  char name[32], description[1024];
  std::snprintf(name, sizeof name, "SpeechWorks%u", static_cast<unsigned>(i));
  std::snprintf(description, sizeof description, "SpeechWorks Voice Recognizer %u", static_cast<unsigned>(i));
  // Recogniser i is tied to media channel i, so both technologies must number their channels alike
  // from 0.
  if (!SetProxyServer(p, kSwTech, i, TECHTYPE_R4DxMedia, i) || !p.SetDevStr(kSwTech, i, REGID_DevName, name) ||
      !p.SetDevStr(kSwTech, i, REGID_Description, description) ||
      !p.SetDevStr(kSwTech, i, REGID_SwVrStandardService, "STANDARD") ||
      !p.SetDevStr(kSwTech, i, REGID_SwVrStandardServicePath, "Standard.cfg"))
    return false;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char group[32];
    // Four channels share a group: 0 to 3 give dxxxB1 and 4 to 7 give dxxxB2; channel 5 gives 5 /
    // 4 + 1 = 2.
    std::snprintf(group, sizeof group, "dxxxB%d", i / 4 + 1);
    if (!p.SetDevMulticastGroup(kSwTech, i, group, "R4 Hotswap")) return false;
  }
  return WriteAutoParamInfo(i);
}

// Each list from 1 up to its first missing or empty key.
bool CSwVrScanner::WriteAutoParamInfo(int i) {
  struct List {
    bool (CSwVrScanner::*next)(int, char*, int, bool*);
    REGID id;
  };
  // Services come before the forms that name them. The values are stored under the REGIDs that
  // CSWVR::DoSetStr takes apart, so a service or vocabulary entry needs two parts separated by ';'
  // and a dialog entry three.
  const List lists[] = {{&CSwVrScanner::GetNextService, REGID_SwVrLoadService},
                        {&CSwVrScanner::GetNextDialog, REGID_SwVrLoadForm},
                        {&CSwVrScanner::GetNextVocab, REGID_SwVrLoadVocab}};
  for (const List& l : lists) {
    for (int n = 1;; ++n) {
      char value[kValueSize];
      bool found = false;
      (this->*l.next)(n, value, sizeof value, &found);
      // A gap ends the list: with Service1, Service2 and Service4 present, Service4 is not read.
      if (!found) break;
      if (!m_pProfile->SetDevAutoOpenStr(kSwTech, i, l.id, value)) return false;
    }
  }
  return true;
}

// Written once for the technology rather than per device, and not reached when there are no
// channels.
bool CSwVrScanner::WriteCommonRegInfo() {
  for (const Dialog& d : kDialogs)
    if (!m_pProfile->SetTechStr(kSwTech, d.id, d.name)) return false;
  return true;
}
