/*
 * Fills the profile with the installed recognisers and the devices that can use them. DoScan first
 * proves that a recogniser can be created, then writes an entry per recogniser token, then a
 * device per usable R4Dx media channel, and last the grammar paths and tunings common to all
 * devices. IsNonCSPAllowed decides whether all channels get a device or just those with barge-in.
 * The helpers work on the shared m_pProfile and return false on failure, whereas DoScan returns
 * true on each of its paths, so a failure before the devices are written shows as a device count
 * of zero.
 */
#include "velim/sapi5vrscanner.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "com/classreg.h"
#include "inikeys/ini_keys.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "sapi/asr/sapi_asr.h"
#include "velim/errors.h"
#include "velim/layer.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

#define SCANSTORE() ErrStore("Sapi5VRScanner", __LINE__)

namespace {

constexpr TECHTYPE kTech = TECHTYPE_Sapi5VR;
// The top bit marks a profile path element as a list index instead of a REGID: recogniser 2 is
// addressed as 0x80000002.
constexpr int kIndexBit = static_cast<int>(0x80000000u);

// Ties a profile entry to the file name that WriteCommonRegInfo appends to the grammar directory.
struct GrammarFile {
  REGID id;
  const char* name;
};
constexpr GrammarFile kGrammarFiles[] = {
    {REGID_Sapi5VRYesNoResource, "YesNo.xml"},     {REGID_Sapi5VRDigitResource, "Digit.xml"},
    {REGID_Sapi5VRDigitsResource, "Digits.xml"},   {REGID_Sapi5VRIntResource, "Int.xml"},
    {REGID_Sapi5VRDateResource, "Date.xml"},       {REGID_Sapi5VRTimeResource, "Time.xml"},
    {REGID_Sapi5VRPhonenumResource, "Phonenum.xml"}, {REGID_Sapi5VRAlphaResource, "Alpha.xml"},
    {REGID_Sapi5VRAlphanumResource, "Alphanum.xml"}, {REGID_Sapi5VRMoneyResource, "Money.xml"},
};
constexpr int kPostPromptSilenceMs = 5000;
constexpr int kResponseSpeed = 150;
constexpr int kComplexResponseSpeed = 3000;
// Registry value names, matched by position with kAttributeIds below; the two arrays must be
// changed together.
constexpr const char* kAttributeNames[] = {"Vendor", "Language", "SpeakingStyle"};
constexpr REGID kAttributeIds[] = {REGID_Sapi5VRVendor, REGID_Sapi5VRLanguage, REGID_Sapi5VRSpeakingStyle};

// The grammar files installed with the layer: share/qel/sapi5vr beside lib/qel.
std::string BuiltInGrammarDir() {
  const char* lib = OvGetDLLPathName();
  if (!lib) return {};
  std::filesystem::path p(lib);
  // The three parent steps drop the file name, then qel, then lib: /opt/x/lib/qel/a.so leaves
  // /opt/x, and the result is /opt/x/share/qel/sapi5vr.
  return (p.parent_path().parent_path().parent_path() / "share" / "qel" / "sapi5vr").string();
}

}  // namespace

bool CSapi5VRScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  try {
    if (FAILED(CoInitialize(nullptr)))
      return SCANSTORE(), Warn_(1, "CSapi5VRScanner::DoScan() cannot CoInitialize()"), true;
  } catch (...) {
    return SCANSTORE(), Err_(13, "CoInitialize threw an exception"), true;
  }
  // From here on each way out has to balance the successful CoInitialize with one CoUninitialize.
  // The device stage further down runs after COM has been closed again.
  ISpRecognizer* recognizer = nullptr;
  try {
    if (FAILED(SpCreateInprocRecognizer(&recognizer)))
      return CoUninitialize(), SCANSTORE(), Warn_(2, "SAPI 5.0 VR not found"), true;
  } catch (...) {
    return CoUninitialize(), SCANSTORE(), Err_(14, "CoCreateInstance threw an exception"), true;
  }
  if (!recognizer)
    return CoUninitialize(), SCANSTORE(),
           Warn_(3, "CSapi5VRScanner::DoScan() received NULL instance of CLSID_SpInprocRecognizer"), true;
  try {
    // The instance was needed only to show that one can be created; the recognisers themselves are
    // listed from their tokens.
    recognizer->Release();
  } catch (...) {
    return CoUninitialize(), SCANSTORE(), Err_(15, "Release threw an exception"), true;
  }
  bool written = false;
  try {
    written = ProcessRecognizers();
  } catch (...) {
    CoUninitialize();
    return SCANSTORE(), Err_(16, "ProcessRecognizers threw an exception"), true;
  }
  CoUninitialize();
  if (!written) return true;
  int count = 0;
  // The two stages differ in numbering as well as in choice: the first gives device and channel
  // the same number, the second numbers its devices without gaps.
  if (IsNonCSPAllowed()) {
    try {
      if (!ProcessAllMediaDevices(&count)) return true;
    } catch (...) {
      return SCANSTORE(), Err_(21, "ProcessAllMediaDevices threw an exception"), true;
    }
  } else {
    try {
      if (!ProcessCSPMediaDevices(&count)) return true;
    } catch (...) {
      return SCANSTORE(), Err_(18, "ProcessCSPMediaDevices threw an exception"), true;
    }
  }
  *devCount = count;
  // Without devices the grammar paths and tunings are left out, but the recogniser entries written
  // earlier stay in the profile.
  if (count == 0) return SCANSTORE(), Warn_(19, "No Sapi5VR Resources found"), true;
  try {
    WriteCommonRegInfo();
  } catch (...) {
    // The count is already set, so an exception here is reported without taking back the devices
    // found.
    SCANSTORE(), Err_(20, "WriteCommonRegInfo threw an exception");
  }
  return true;
}

// Writes the tokens as entries 0, 1 and so on, then stores how many there were. Two tokens give
// entries 0 and 1 and a count of 2; an empty enumeration stores 0. If a token fails, the loop
// ends, the enumerator is still released and no count is stored.
bool CSapi5VRScanner::ProcessRecognizers() {
  ISpObjectTokenCategory* category = nullptr;
  IEnumSpObjectTokens* tokens = nullptr;
  if (FAILED(SpCreateTokenCategory(&category)) || FAILED(category->SetId(SPCAT_RECOGNIZERS, FALSE)) ||
      FAILED(category->EnumTokens(u"", u"", &tokens))) {
    if (category) category->Release();
    return SCANSTORE(), Err_(5, "Recognizer enumeration failed");
  }
  category->Release();
  if (!tokens) return SCANSTORE(), Err_(6, "Recognizer enumeration returned bad enumerator");
  int r = 0;
  bool ok = true;
  for (;; ++r) {
    ISpObjectToken* token = nullptr;
    const HRESULT hr = tokens->Next(1, &token, nullptr);
    // S_FALSE is the normal end of the enumeration and has to be tested before the general check
    // for errors.
    if (hr == S_FALSE) break;
    if (hr != S_OK) {
      ok = r == 0 ? (SCANSTORE(), Err_(7, "Could not get a Recognizer"))
                  : (SCANSTORE(), Err_(8, "Could not get next Recognizer"));
      break;
    }
    ok = WriteRecognizerInfo(token, r);
    token->Release();
    if (!ok) break;
  }
  tokens->Release();
  return ok && m_pProfile->SetTechInt(kTech, REGID_Sapi5VRRecognizerCount, r);
}

// Writes the token's id under its index, then adds those attributes that the registry holds for
// it. The caller keeps ownership of the token.
bool CSapi5VRScanner::WriteRecognizerInfo(ISpObjectToken* token, int r) {
  CTechProfile& p = *m_pProfile;
  char16_t* wide = nullptr;
  if (FAILED(token->GetId(&wide)) || !wide) return SCANSTORE(), Err_(9, "Could not get Recognizer Token ID");
  const std::u16string id16(wide);
  CoTaskMemFree(wide);
  const std::string id = plat::U16ToUtf8(id16);
  if (id.size() >= 256) return SCANSTORE(), Err_(10, "Could not convert TokenID from Unicode to ANSI");
  // Outside ASCII a character takes more UTF-8 bytes than UTF-16 units (é is two bytes but one
  // unit), so equal lengths mean that the id is pure ASCII.
  if (id.size() != id16.size()) return SCANSTORE(), Err_(11, "Unicode and ANSI strings are not equivolent");
  // These calls move the profile's current position to the recogniser's entry. SetStr here and in
  // the attribute loop writes relative to it, so nothing in between may move it.
  if (!p.CdTech(kTech) || !p.CdDown(REGID_Sapi5VRRecognizers) || !p.CdDown(r | kIndexBit) ||
      !p.SetStr(REGID_Sapi5VRTokenID, id.c_str()))
    return false;
  char path[256] = {};
  // The id starts with the hive, but RegOpenKeyEx wants the path below it:
  // HKEY_LOCAL_MACHINE\SOFTWARE\X leaves SOFTWARE\X. The width 255 leaves room for the terminator.
  if (std::sscanf(id.c_str(), "HKEY_LOCAL_MACHINE\\%255s", path) != 1) path[0] = '\0';
  const std::string key = std::string(path) + "\\Attributes";
  HKEY attributes = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &attributes) != ERROR_SUCCESS)
    return SCANSTORE(), Err_(12, "Could not open registry key to Recognizer attributes");
  bool ok = true;
  for (size_t i = 0; ok && i < std::size(kAttributeNames); ++i) {
    char value[256] = {};
    DWORD size = sizeof value, type = 0;
    // An attribute that is missing or too long for the buffer is skipped without an error; a
    // failed profile write ends the loop and fails the recogniser.
    if (RegQueryValueEx(attributes, kAttributeNames[i], nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
        ERROR_SUCCESS)
      ok = p.SetStr(kAttributeIds[i], value);
  }
  RegCloseKey(attributes);
  return ok;
}

// Device numbers stay dense while channel numbers may skip: with barge-in on channels 1 and 3 of
// four, device 0 is served by channel 1 and device 1 by channel 3. The count is set only when all
// writes succeed.
bool CSapi5VRScanner::ProcessCSPMediaDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  int channels = 0;
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) channels = 0;
  int d = 0;
  for (int j = 0; j < channels; ++j) {
    bool bargeIn = false;
    // A flag that can't be read counts as no barge-in.
    if (!p.GetDevBool(TECHTYPE_R4DxMedia, j, REGID_R4DxSupportsBargeIn, &bargeIn) || !bargeIn) continue;
    if (!p.SetDevStr(kTech, d, REGID_Sapi5VRDuplex, "Full") || !WriteR4DxMediaInfo(d, j)) return false;
    ++d;
  }
  *count = d;
  return true;
}

// Each channel gets the device of the same number, so barge-in decides only between full and half
// duplex.
bool CSapi5VRScanner::ProcessAllMediaDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  int channels = 0;
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) channels = 0;
  for (int i = 0; i < channels; ++i) {
    bool bargeIn = false;
    if (!p.GetDevBool(TECHTYPE_R4DxMedia, i, REGID_R4DxSupportsBargeIn, &bargeIn)) bargeIn = false;
    if (!p.SetDevStr(kTech, i, REGID_Sapi5VRDuplex, bargeIn ? "Full" : "Half") || !WriteR4DxMediaInfo(i, i))
      return false;
  }
  *count = channels;
  return true;
}

// Writes the entries common to both kinds of scan. The first number is the recogniser device, the
// second the R4Dx channel that stands behind it as proxy.
bool CSapi5VRScanner::WriteR4DxMediaInfo(int device, int channel) {
  CTechProfile& p = *m_pProfile;
  char name[32], description[64];
  std::snprintf(name, sizeof name, "Sapi5VR%u", static_cast<unsigned>(device));
  std::snprintf(description, sizeof description, "SAPI 5.0 Voice Recognition %u", static_cast<unsigned>(device));
  if (!SetProxyServer(p, kTech, device, TECHTYPE_R4DxMedia, channel) || !p.SetDevStr(kTech, device, REGID_DevName, name) ||
      !p.SetDevStr(kTech, device, REGID_Description, description))
    return false;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char group[32];
    // Four channels share a group: channels 0 to 3 give dxxxB1, channel 4 gives dxxxB2.
    std::snprintf(group, sizeof group, "dxxxB%d", channel / 4 + 1);
    if (!p.SetDevMulticastGroup(kTech, device, group, "R4 Hotswap")) return false;
  }
  // Eight-bit mono mu-law at 8000 samples a second, so one second of audio is 8000 bytes.
  return p.SetDevInt(kTech, device, REGID_AudioFormatCoding, CODING_Mulaw) &&
         p.SetDevInt(kTech, device, REGID_AudioFormatSamplesPerSecond, 8000) &&
         p.SetDevInt(kTech, device, REGID_AudioFormatBitsPerSample, 8) &&
         p.SetDevInt(kTech, device, REGID_AudioFormatChannelCount, 1);
}

// The size includes the terminator: a 260-byte buffer takes a directory of up to 259 characters. A
// longer one returns false and leaves the buffer untouched.
bool CSapi5VRScanner::GetDefaultGrammarPath(char* path, int size) {
  const std::string configured = ini_read(ini_key::Sapi5VR_DefaultGrammarPath);
  const std::string dir = configured.empty() ? BuiltInGrammarDir() : configured;
  if (static_cast<int>(dir.size()) >= size) return false;
  std::memcpy(path, dir.c_str(), dir.size() + 1);
  return true;
}

// Stops at the first write that fails; entries already written stay.
bool CSapi5VRScanner::WriteCommonRegInfo() {
  CTechProfile& p = *m_pProfile;
  char dir[260] = {};
  if (!GetDefaultGrammarPath(dir, sizeof dir)) return false;
  for (const GrammarFile& g : kGrammarFiles)
    if (!p.SetTechStr(kTech, g.id, (std::string(dir) + "/" + g.name).c_str())) return false;
  return p.SetTechInt(kTech, REGID_Sapi5VRPostPromptSilenceMs, kPostPromptSilenceMs) &&
         p.SetTechInt(kTech, REGID_Sapi5VRResponseSpeed, kResponseSpeed) &&
         p.SetTechInt(kTech, REGID_Sapi5VRComplexResponseSpeed, kComplexResponseSpeed);
}

bool CSapi5VRScanner::IsNonCSPAllowed() {
  const std::string value = ini_read(ini_key::Sapi5VR_MediaSupport);
  // Only the word itself counts, in upper or lower case; with other text or no setting the scan
  // keeps to channels with barge-in.
  return strcasecmp(value.c_str(), "all") == 0;
}
