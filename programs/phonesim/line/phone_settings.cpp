/*
 * Loads and saves the phone's settings by walking tables that pair each registry value name with a
 * PhoneSettings member, so both directions use the same names. Loading starts from the defaults
 * and overwrites only what could be read. Saving reports success only when each attempted write
 * succeeded.
 */
#include "phone_settings.h"

#include "platform/registry.h"

namespace {

// Integer and text settings, each with its place in PhoneSettings, so load
// and save walk one list.
struct IntSetting {
  const char* name;
  int PhoneSettings::*value;
};
struct BoolSetting {
  const char* name;
  bool PhoneSettings::*value;
};
struct TextSetting {
  const char* name;
  std::string PhoneSettings::*value;
};

constexpr BoolSetting kFlags[] = {{"bShrink", &PhoneSettings::bShrink},
                                  {"bAlwaysOnTop", &PhoneSettings::bAlwaysOnTop}};
constexpr IntSetting kPosition[] = {{"xWin", &PhoneSettings::xWin}, {"yWin", &PhoneSettings::yWin}};
constexpr TextSetting kTexts[] = {{"ANI", &PhoneSettings::ANI},
                                  {"DNIS", &PhoneSettings::DNIS},
                                  {"CallerName", &PhoneSettings::CallerName}};

bool ReadInt(const char* name, int& out) {
  DWORD value = 0;
  if (!plat::RegGetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, name, value)) return false;
  // The registry holds an unsigned number; the cast brings a stored 0xFFFFFFFF back as -1, so
  // negative positions survive.
  out = static_cast<int>(value);
  return true;
}

bool WriteInt(const char* name, int value) {
  return plat::RegSetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, name, static_cast<DWORD>(value));
}

}  // namespace

// Counts a character at each byte that is not a UTF-8 continuation byte and cuts where the one
// after 'max' starts. With max 1, the bytes C3 A9 21 give C3 A9: C3 is counted, A9 skipped, and 21
// starts a second character.
std::string CutText(const std::string& text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && chars++ == max) return text.substr(0, i);
  }
  return text;
}

PhoneSettings LoadPhoneSettings() {
  PhoneSettings s;
  for (const BoolSetting& b : kFlags) {
    int v = 0;
    if (ReadInt(b.name, v)) s.*b.value = v != 0;
  }
  for (const IntSetting& i : kPosition) ReadInt(i.name, s.*i.value);
  for (const TextSetting& t : kTexts) {
    std::string v;
    if (plat::RegGetString(HKEY_CURRENT_USER, kPhoneSettingsKey, t.name, v)) s.*t.value = CutText(v);
  }
  return s;
}

bool SavePhoneSettings(const PhoneSettings& settings, bool withPosition) {
  bool ok = true;
  // The write stands before "&& ok", so one failure does not stop the later writes.
  for (const BoolSetting& b : kFlags) ok = WriteInt(b.name, settings.*b.value ? 1 : 0) && ok;
  if (withPosition)
    for (const IntSetting& i : kPosition) ok = WriteInt(i.name, settings.*i.value) && ok;
  for (const TextSetting& t : kTexts)
    ok = plat::RegSetString(HKEY_CURRENT_USER, kPhoneSettingsKey, t.name, CutText(settings.*t.value)) && ok;
  return ok;
}
