#include "numbered_list.h"

#include <algorithm>

#include "platform/text.h"
#include "settings/settings.h"

namespace cfgtool {

std::vector<std::string> ReadNumbered(const NumberedKeys& keys, bool defaults) {
  std::vector<std::string> entries;
  for (int i = 0; i < keys.count; ++i) {
    int row = keys.firstRow + i;
    std::string value = defaults ? setting_default_string(row) : setting_string(row);
    if (!value.empty()) entries.push_back(value);
  }
  return entries;
}

bool WriteNumbered(const NumberedKeys& keys, const std::vector<std::string>& entries) {
  bool ok = true;
  for (int i = 0; i < keys.count; ++i) ok = setting_set_string(keys.firstRow + i, "") && ok;
  for (std::size_t i = 0; i < entries.size() && static_cast<int>(i) < keys.count; ++i)
    ok = setting_set_string(keys.firstRow + static_cast<int>(i), entries[i]) && ok;
  return ok;
}

void InsertSorted(std::vector<std::string>& entries, const std::string& entry) {
  auto at = std::find_if(entries.begin(), entries.end(),
                         [&](const std::string& e) { return plat::ICompare(entry, e) < 0; });
  entries.insert(at, entry);
}

AddResult AddEntry(std::vector<std::string>& entries, const std::string& entry, int capacity, bool sorted) {
  if (entry.empty()) return AddResult::Empty;
  if (static_cast<int>(entries.size()) >= capacity) return AddResult::Full;
  for (const std::string& e : entries)
    if (plat::IEquals(e, entry)) return AddResult::Listed;
  if (sorted)
    InsertSorted(entries, entry);
  else
    entries.push_back(entry);
  return AddResult::Added;
}

bool SplitConstant(const std::string& entry, Constant& out) {
  std::size_t colon = entry.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  out = {entry.substr(0, colon), entry.substr(colon + 1)};
  return true;
}

bool SetConstant(std::vector<std::string>& entries, const std::string& name, const std::string& value, int capacity) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    std::size_t colon = it->find(':');
    if (colon != std::string::npos && it->compare(0, colon, name) == 0 && colon == name.size()) {
      entries.erase(it);
      break;
    }
  }
  if (static_cast<int>(entries.size()) >= capacity) return false;
  InsertSorted(entries, name + ":" + value);
  return true;
}

}  // namespace cfgtool
