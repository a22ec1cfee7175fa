// The profile's line-per-entry text: "\Techs[R4DxMedia]\Devs[0]\DevName=dxxxB1C1".
// Read back by -C, -F and the include files; written by the listing (-L).
// Errors go through the device layer's reporting (number 1000: the reader is
// not in the layer's table of sources).
#pragma once
#include <climits>
#include <cstdint>
#include <string>

#include "velim/profile.h"

// Bit 31 of a key id: a numbered subkey.
constexpr int32_t kNumbered = INT32_MIN;

enum REGUPD : int32_t { REGUPD_Set = 1, REGUPD_IfExists = 2, REGUPD_IfMissing = 3 };

struct PROFILELINE {
  int32_t ids[PROFILE_MAX_CD] = {};
  int32_t count = 0;
  int32_t key = 0;
  int32_t update = 0;
  int32_t type = 0;
  int32_t value = 0;   // Int value, or 0/1 for Bool
  std::string text;    // Str value
};

// Symbolic mode (default): enum-valued keys are read and written by name.
void SetSymbolicMode(bool on);
bool SymbolicMode();

bool ApplyProfileFile(const char* fileName, CProfile& profile, bool merge);
bool ParseProfileLine(const char* line, PROFILELINE& out);
bool ParseProfileValue(PROFILELINE& line, const char* text);
bool ParseProfileIndex(int32_t element, const char* text, int32_t* id);
bool ParseArrayIndex(const char* text, int32_t* number);
bool IsIntegerText(const char* text);
bool ApplyProfileLine(bool merge, CProfile& profile, const PROFILELINE& line);
void TrimLineEnd(char* line);

// The listing: every entry of the profile through PrintProfileLine.
bool ListProfile(CProfile& profile);
void ListProfileEntry(CProfile& profile, int* const ids, int count);
bool PrintProfileLine(const PROFILELINE& line);
std::string ProfileValueToText(int32_t key, int32_t value);
std::string ProfilePathToText(const int32_t* ids, int count);
void AppendPathElement(std::string& text, int32_t previous, int32_t id, bool first);
