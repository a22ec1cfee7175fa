// The phone's per-user settings, kept in the user's registry under
// "Software\Halvern\Velim\phonesim". A value that is missing or of the wrong
// type reads as its default; texts are cut to 255 characters.
#pragma once
#include <optional>
#include <string>

inline constexpr const char* kPhoneSettingsKey = "Software\\Halvern\\Velim\\phonesim";
inline constexpr std::size_t kMaxLineText = 255;

struct PhoneSettings {
  bool bShrink = false;
  bool bAlwaysOnTop = true;
  int xWin = -1;
  int yWin = -1;
  std::string ANI;
  std::string DNIS;
  std::string CallerName;
  bool operator==(const PhoneSettings&) const = default;
};

PhoneSettings LoadPhoneSettings();
// Without 'withPosition' (the window's placement could not be read) the
// stored position stays as it was.
bool SavePhoneSettings(const PhoneSettings& settings, bool withPosition = true);

// The first 'max' characters of a UTF-8 text (never half a character).
std::string CutText(const std::string& text, std::size_t max = kMaxLineText);
