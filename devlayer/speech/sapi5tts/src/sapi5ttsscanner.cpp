// CSapi5TTSScanner: the voices, their personalities and the devices.
#include "velim/sapi5ttsscanner.h"

#include "com/classreg.h"
#include "platform/text.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/sapittsscan.h"

// Scans the installed SAPI voices into the profile and then writes the media devices that speak
// with them. DoScan() first checks that a voice object can be created at all, then lets
// ProcessVoices() walk the voice tokens. For each token WriteVoiceInfo() stores the id and
// attributes, and WritePersonality() adds a personality that points back to the voice by index.
// The counts go in after the last voice, and the devices come only after the voices succeeded.
#define SCANSTORE() ErrStore("Sapi5TTSScanner", __LINE__)

using namespace sapitts;

namespace {

// Both limits include the terminating zero, so an id may have at most 511 bytes and an attribute
// 255.
constexpr int kTtsTokenIdBytes = 512;
constexpr int kAttributeBytes = 256;

struct Attribute {
  const char16_t* name;
  REGID id;
};
constexpr Attribute kAttributes[] = {{u"Age", REGID_Sapi5TTSAge},
                                     {u"Gender", REGID_Sapi5TTSGender},
                                     {u"Language", REGID_Sapi5TTSLanguage},
                                     {u"Name", REGID_Sapi5TTSName},
                                     {u"Vendor", REGID_Sapi5TTSVendor}};

// Releases its interface when the scope ends, which lets the functions below return from the
// middle of a sequence without cleaning up by hand.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  void** Out() { return reinterpret_cast<void**>(&p); }
};

}  // namespace

// A machine where COM or SAPI cannot be started is not a failed scan: it ends with a warning, true
// and a device count of 0.
bool CSapi5TTSScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  if (FAILED(CoInitialize(nullptr))) {
    SCANSTORE(), Warn_(1, "CSapi5TTSScanner::DoScan() cannot CoInitialize()");
    return true;
  }
  {
    // The voice serves only as a probe. Its block ends before the CoUninitialize() of the normal
    // path, so it is released while COM is still up.
    Held<ISpVoice> voice;
    if (FAILED(CreateInstance(CLSID_SpVoice, IID_ISpVoice, voice.Out()))) {
      SCANSTORE(), Warn_(2, "SAPI 5.0 TTS not found");
      CoUninitialize();
      return true;
    }
    if (!voice.p) {
      SCANSTORE(), Warn_(3, "CSapi5TTSScanner::DoScan() received NULL instance of CLSID_SpVoice");
      CoUninitialize();
      return true;
    }
  }
  const bool voices = ProcessVoices();
  CoUninitialize();
  // If the voices failed, the devices are not attempted and the count stays 0.
  return voices && ProcessMediaDevices(devCount);
}

bool CSapi5TTSScanner::ProcessVoices() {
  Held<ISpObjectTokenCategory> category;
  Held<IEnumSpObjectTokens> tokens;
  if (FAILED(CreateInstance(CLSID_SpObjectTokenCategory, IID_ISpObjectTokenCategory, category.Out())) ||
      FAILED(category.p->SetId(kVoicesCategoryId, FALSE)) ||
      FAILED(category.p->EnumTokens(u"", u"", &tokens.p)))
    return SCANSTORE(), Err_(6, "Voice enumeration failed");
  if (!tokens.p) return SCANSTORE(), Err_(7, "Voice enumeration returned bad enumerator");
  CTechProfile& p = *m_pProfile;
  // Personalities are appended to those already counted. With p0 = 2 and three voices, the new
  // ones get the numbers 2, 3 and 4, and the count becomes 5.
  int p0 = 0;
  bool exists = false;
  if (!p.TechIdExists(TECHTYPE_Sapi5TTS, REGID_PersonalityCount, &exists)) return false;
  if (exists && !p.GetTechInt(TECHTYPE_Sapi5TTS, REGID_PersonalityCount, &p0)) return false;
  int v = 0;
  for (;; ++v) {
    Held<ISpObjectToken> token;
    const HRESULT hr = tokens.p->Next(1, &token.p, nullptr);
    // S_FALSE is the normal end of the enumeration; other codes except S_OK are errors, and v only
    // chooses between the two messages.
    if (hr == S_FALSE) break;
    if (hr != S_OK)
      return SCANSTORE(), v == 0 ? Err_(8, "Could not get a Voice") : Err_(9, "Could not get next Voice");
    if (!WriteVoiceInfo(*token.p, v) || !WritePersonality(p0 + v, v)) return false;
  }
  // The voice count is replaced, while the personality count grows by v. An error inside the loop
  // leaves both as they were.
  return p.SetTechInt(TECHTYPE_Sapi5TTS, REGID_Sapi5TTSVoiceCount, v) &&
         p.SetTechInt(TECHTYPE_Sapi5TTS, REGID_PersonalityCount, p0 + v);
}

bool CSapi5TTSScanner::WriteVoiceInfo(ISpObjectToken& token, int v) {
  CTechProfile& p = *m_pProfile;
  char16_t* id = nullptr;
  if (FAILED(token.GetId(&id)) || !id) return SCANSTORE(), Err_(10, "Could not get voice Token ID");
  // The id belongs to the COM allocator, so it is copied before it is freed and the checks below
  // can return at once.
  const std::u16string wide = id;
  CoTaskMemFree(id);
  const std::string ansi = plat::U16ToAnsi(wide);
  if (ansi.size() >= kTtsTokenIdBytes) return SCANSTORE(), Err_(11, "Could not convert TokenID from Unicode to ANSI");
  // Compares lengths only: a character that takes two ANSI bytes makes the id longer than its
  // UTF-16 form and is refused.
  if (ansi.size() != wide.size()) return SCANSTORE(), Err_(12, "Unicode and ANSI strings are not equivolent");
  // The profile position reached here also holds for the attributes written in the loop below.
  if (!p.CdTech(TECHTYPE_Sapi5TTS) || !p.CdDown(REGID_Sapi5TTSVoices) || !p.CdDown(ProfileNumber(v)) ||
      !p.SetStr(REGID_Sapi5TTSTokenID, ansi.c_str()))
    return false;
  Held<ISpDataKey> attributes;
  if (FAILED(token.OpenKey(u"Attributes", &attributes.p)) || !attributes.p)
    return SCANSTORE(), Err_(13, "Could not open registry key to voice attributes");
  for (const Attribute& a : kAttributes) {
    char16_t* value = nullptr;
    // An attribute the voice does not have is skipped, and its profile entry is not written.
    if (FAILED(attributes.p->GetStringValue(a.name, &value)) || !value) continue;
    std::string text = plat::U16ToAnsi(value);
    CoTaskMemFree(value);
    // Overlong attributes are cut rather than refused, unlike the id, which must stay whole to
    // find the voice again.
    if (text.size() >= kAttributeBytes) text.resize(kAttributeBytes - 1);
    if (!p.SetStr(a.id, text.c_str())) return false;
  }
  return true;
}

bool CSapi5TTSScanner::WritePersonality(int personality, int v) {
  CTechProfile& p = *m_pProfile;
  // CdTech() starts again from the technology's root, because WriteVoiceInfo() left the position
  // inside the voice's key.
  return p.CdTech(TECHTYPE_Sapi5TTS) && p.CdDown(REGID_Personalities) &&
         p.CdDown(ProfileNumber(personality)) && p.SetInt(REGID_Sapi5TTSVoiceIndex, v);
}

bool CSapi5TTSScanner::ProcessMediaDevices(int* count) {
  return WriteSapiTtsMediaDevices(*m_pProfile, TECHTYPE_Sapi5TTS,
                                  {"SAPI5TTS%u", "SAPI 5.0 Text-to-Speech %u"}, count);
}
