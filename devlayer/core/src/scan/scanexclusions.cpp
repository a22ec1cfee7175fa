// The technologies left out of every scan: section [ProfileExcludeTechnologies]
// of Velim.INI, one short technology name a line, "#" starting a comment.
#include "scanmgr_internal.h"

#include <cstring>
#include <string>

#include "inikeys/ini_keys.h"
#include "velim/enum_names.h"

namespace {
constexpr int kSectionBufferSize = 513;
constexpr int kMaxSectionLength = 512;

// Both ends are inclusive positions, hence the + 1: "  ab " gives first 2, last 3 and a length of
// 2. A blank line gives npos and becomes an empty string.
std::string Trimmed(const char* line) {
  std::string s(line);
  size_t first = s.find_first_not_of(" \t\r");
  size_t last = s.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// An unknown name fails the whole load instead of being passed over. The count is tested before
// the store, so a 129th name is refused and never written behind the array's 128 places.
bool AddExclusion(ScanMgrData& d, const std::string& line) {
  TECHTYPE tech = StrToTechType(line.c_str());
  if (tech == TECHTYPE_Undefined)
    return SCANSTORE(), Err_(3, "Unknown tech type '%s' found in [ProfileExcludeTechnologies] "
                                "section of the 'Velim.INI' file.", line.c_str());
  if (d.excludedCount >= kMaxExcluded)
    return SCANSTORE(), Err_(4, "Too many TECHTYPEs to skip are specified in "
                                "[ProfileExcludeTechnologies] section of the 'Velim.INI' file. "
                                "Maximum is %d", kMaxExcluded);
  d.excluded[d.excludedCount++] = tech;
  return true;
}
}  // namespace

bool LoadExclusions(ScanMgrData& d) {
  char buf[kSectionBufferSize];
  DWORD len = ini_read_section(ini_key::ProfileExcludeTechnologies, buf, sizeof buf);
  // A section cut to fit comes back as size - 2 bytes.
  if (len >= kSectionBufferSize - 2)
    return SCANSTORE(), Err_(2, "Technology exclusion list in the [ProfileExcludeTechnologies] "
                                "section of the ' Velim.INI' file is too long. Maximum length is "
                                "%d bytes but found %d bytes.", kMaxSectionLength, static_cast<int>(len));
  d.excludedCount = 0;
  // The section arrives as zero-terminated strings in a row, closed by an empty one, so strlen + 1
  // steps to the next line. Testing len first keeps the loop off the buffer when nothing was read.
  for (const char* p = buf; len > 0 && *p; p += std::strlen(p) + 1) {
    std::string line = Trimmed(p);
    if (line.empty() || line[0] == '#') continue;
    if (!AddExclusion(d, line)) return false;
  }
  return true;
}
