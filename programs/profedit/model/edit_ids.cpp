/*
 * Loads the profile text into memory, derives the technologies and resource categories from it,
 * and turns an edit over a device range into single line settings. Start must succeed first: it
 * reads the count, then collects that many technologies, then sorts them, each step using the one
 * before. The later queries search the loaded lines again and change nothing in the model. The
 * Apply methods pass their edits to the caller's setter, so m_lines keeps the text as it was
 * loaded.
 */
#include "edit_ids.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <strings.h>

#include "error_text.h"
#include "name_tables.h"

namespace profedit {
namespace {

constexpr std::string_view kTechCountKey = "TechCount=";
constexpr const char kTrunk[] = "Trunk";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool SameNoCase(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
};

}  // namespace

bool CEditIdsModel::Start(const std::string& path) {
  m_path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, since later calls may change errno.
    const int err = errno;
    return ShowError(Printf("Edit Multiple IDs: Cannot open file %s. Error #%d/(0x%x)", path.c_str(), err, unsigned(err)));
  }
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_lines.push_back(std::move(line));
  }
  // The comma expression makes the void ordering step count as true, and it runs only when both
  // reads succeeded.
  return ReadTechCount() && FillTechnologies() && (OrderTechnologies(), true);
}

// Stops at the first line that contains "TechCount", even when its number is invalid.
// m_techCountLine stays on that line as the starting point for FillTechnologies.
bool CEditIdsModel::ReadTechCount() {
  for (m_techCountLine = 0; m_techCountLine < m_lines.size(); ++m_techCountLine) {
    const std::string& line = m_lines[m_techCountLine];
    const std::size_t at = line.find("TechCount");
    if (at == std::string::npos) continue;
    // The key length includes the '='. A line ending in "TechCount" without it would put the start
    // one past the end, where substr throws; the limit yields an empty text instead, which atoi
    // reads as 0 and the check below rejects.
    const std::string text = line.substr(std::min(line.size(), at + kTechCountKey.size()));
    m_techCount = std::atoi(text.c_str());
    if (m_techCount > 0) return true;
    return ShowError(Printf("Edit Multiple IDs: TechCount entry in %s is invalid. TechCount=%s. Cannot edit keys.",
                            m_path.c_str(), text.c_str()));
  }
  return ShowError(
      Printf("Edit Multiple IDs: Cannot find TechCount entry in %s. The file may be corrupted.", m_path.c_str()));
}

// Searches forward only, so the entries must follow the count line in ascending order. With
// TechCount=2 it looks for \TechTypes[0]\TechType= and then, from the next line on, for
// \TechTypes[1]\TechType=.
bool CEditIdsModel::FillTechnologies() {
  std::size_t line = m_techCountLine;
  for (int n = 0; n < m_techCount; ++n) {
    const std::string entry = Printf("\\TechTypes[%d]\\TechType=", n);
    std::size_t at = std::string::npos;
    while (line < m_lines.size() && (at = m_lines[line].find(entry)) == std::string::npos) ++line;
    if (line >= m_lines.size())
      return ShowError(Printf("Edit Multiple IDs: Unexpected end of file while searching for TechTypes. TechCount is "
                              "too big? LineCount=%d iLine=%d iType=%d",
                              int(m_lines.size()), int(line), n));
    const std::string name = m_lines[line].substr(at + entry.size());
    ++line;
    if (!AddResourceOfTech(name)) return false;
    m_technologies.push_back(name);
  }
  return true;
}

// A technology belongs to the first resource name found inside its own name, with case respected:
// "SimTrunk" gives "Trunk". Each resource is listed once in order of discovery, except that Trunk
// goes to the front: SimMedia, SimTrunk, NuVR gives Trunk, Media, VR.
bool CEditIdsModel::AddResourceOfTech(const std::string& technology) {
  for (const char* resource : ResTypeNames()) {
    if (!Has(technology, resource)) continue;
    if (std::find(m_resources.begin(), m_resources.end(), resource) == m_resources.end()) {
      if (std::string(resource) == kTrunk)
        m_resources.insert(m_resources.begin(), resource);
      else
        m_resources.push_back(resource);
    }
    return true;
  }
  return ShowError(Printf("Edit Multiple IDs: Unknown Technology type '%s' found.", technology.c_str()));
}

// Moves each known name to the back in table order, which leaves names missing from the table in
// front. NuVR, SimMedia, SimTrunk ends as SimTrunk, SimMedia, NuVR.
void CEditIdsModel::OrderTechnologies() {
  for (const char* name : TechTypeNames()) {
    auto it = std::find_if(m_technologies.begin(), m_technologies.end(),
                           [&](const std::string& t) { return SameNoCase(t, name); });
    if (it == m_technologies.end()) continue;
    // Copied first, because erase invalidates the iterator.
    std::string found = *it;
    m_technologies.erase(it);
    m_technologies.push_back(found);
  }
}

std::vector<std::string> CEditIdsModel::TechnologiesOf(const std::string& resource) const {
  std::vector<std::string> out;
  for (const std::string& t : m_technologies)
    if (Has(t, resource)) out.push_back(t);
  // An entry for choosing, not a technology; ApplyResource skips it.
  out.push_back(kAllTechnologies);
  return out;
}

std::vector<std::string> CEditIdsModel::KeyNamesOf(const std::vector<std::string>& technologies) const {
  std::set<std::string, NoCaseLess> names;
  for (const std::string& technology : technologies) {
    // The "Devs" part keeps the technology's DevCount line out.
    const std::string devices = Printf("\\Techs[%s]\\Devs", technology.c_str());
    for (const std::string& line : m_lines) {
      if (!Has(line, devices)) continue;
      // The name lies between the last backslash and the last '=':
      // "\Techs[SimTrunk]\Devs[0]\Name=x" gives "Name". Names that differ only in case are kept
      // once, in the spelling met first.
      const std::size_t slash = line.rfind('\\'), eq = line.rfind('=');
      if (slash != std::string::npos && eq != std::string::npos && eq > slash)
        names.insert(line.substr(slash + 1, eq - slash - 1));
    }
  }
  return {names.begin(), names.end()};
}

int CEditIdsModel::DevCount(const std::string& technology) const {
  const std::string entry = Printf("\\Techs[%s]\\DevCount=", technology.c_str());
  for (const std::string& line : m_lines) {
    const std::size_t at = line.find(entry);
    if (at != std::string::npos) return std::atoi(line.c_str() + at + entry.size());
  }
  return -1;
}

// Treats a missing entry (-1) and a zero or unreadable count (0) alike: the message is shown here,
// so callers just return false.
int CEditIdsModel::CheckedDevCount(const std::string& technology, const char* during) const {
  const int count = DevCount(technology);
  if (count <= 0)
    ShowError(Printf("Edit Multiple IDs: Invalid DevCount=%d for %s found during %s.", count, technology.c_str(), during));
  return count;
}

// Device numbers start at 0 and both ends of the range are included; a count of 4 allows 0 to 3.
// The range is checked before the first line is set, but when the setter fails midway the lines
// already set stay changed.
bool CEditIdsModel::ApplyTechnology(const std::string& technology, const DeviceRange& range, const std::string& key,
                                    const std::string& value, const LineSetter& set) const {
  const int count = CheckedDevCount(technology, "apply technology");
  if (count <= 0) return false;
  int first = 0, last = count - 1;
  if (!range.all) {
    if (range.start < 0 || range.start >= count)
      return ShowError(Printf("Invalid low range = %d for %s. Valid range is %d-%d.", range.start, technology.c_str(), 0,
                              count - 1));
    if (range.end < 0 || range.end >= count || range.end < range.start)
      return ShowError(Printf("Invalid high range = %d for %s. Valid range is %d-%d.", range.end, technology.c_str(),
                              range.start, count - 1));
    first = range.start;
    last = range.end;
  }
  // Calling an empty std::function would throw, so this is caught before the loop.
  if (!set) return ShowError(Printf("Edit Multiple IDs: Internal error. Unable to get view for %s.", technology.c_str()));
  for (int i = first; i <= last; ++i) {
    const std::string path = Printf("\\Techs[%s]\\Devs[%d]\\%s", technology.c_str(), i, key.c_str());
    if (!set(path, path + "=" + value)) return false;
  }
  return true;
}

// Treats the matching technologies as one run of devices in list order. With counts of 4 and 3,
// the range 2-5 sets devices 2-3 of the first and 0-1 of the second.
bool CEditIdsModel::ApplyResource(const std::vector<std::string>& technologies, const std::string& resource,
                                  const DeviceRange& range, const std::string& key, const std::string& value,
                                  const LineSetter& set) const {
  // The number of devices in the matching technologies passed so far.
  int offset = 0;
  for (const std::string& technology : technologies) {
    if (technology == kAllTechnologies || !Has(technology, resource)) continue;
    const int count = CheckedDevCount(technology, "apply resource");
    if (count < 1) return false;
    if (range.all) {
      if (!ApplyTechnology(technology, range, key, value, set)) return false;
      continue;
    }
    const int lastHere = offset + count - 1;
    if (range.start > lastHere) {
      offset += count;
      continue;
    }
    // Cuts the range to this technology and makes it relative. In the example the second
    // technology has offset 4 and lastHere 6, so start is max(2 - 4, 0) = 0 and end is min(5, 6) -
    // 4 = 1. An end past the last technology is cut the same way.
    const DeviceRange part{false, std::max(range.start - offset, 0), std::min(range.end, lastHere) - offset};
    if (!ApplyTechnology(technology, part, key, value, set)) return false;
    if (range.end <= lastHere) break;
    offset += count;
  }
  return true;
}

}  // namespace profedit
