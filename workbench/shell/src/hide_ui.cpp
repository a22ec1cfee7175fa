/*
 * Decides which parts of the user interface an INI file hides. Init fills a map with the elements
 * that may be hidden, all visible at first, then marks those listed in the file's sections.
 * GetHiddenState and MenusToRemove answer from that map, and only MenusToRemove calls Init by
 * itself, so other callers must run it first.
 */
#include "wbshell/hide_ui.h"

#include <algorithm>
#include <new>

#include "platform/debug.h"
#include "platform/ini.h"

namespace wb {
namespace {

struct Hideable {
  const char* kind;
  const char* name;
};
constexpr Hideable kElements[] = {
    {"Menu", "Project"},
    {"Menu", "Insert"},
    {"MenuItem", "View | Toolbars"},
    {"MenuItem", "View | Prompt List"},
    {"MenuItem", "Edit | Databases"},
    {"MenuItem", "Edit | Functions"},
    {"MenuItem", "Edit | Prompts"},
    {"Toolbar", "Telephony"},
    {"ToolbarButton", "Chart | Databases"},
    {"ToolbarButton", "Chart | Insert Database Loop"},
    {"ShortcutKey", "F9"},
    {"ShortcutKey", "F10"},
    {"ShortcutKey", "F11"},
};

// Ties an INI section to the kind used in the map, so "F9" under "ShortcutKeyHide" is looked up as
// a ShortcutKey.
struct Section {
  const char* section;
  const char* kind;
};
constexpr Section kSections[] = {
    {"MenuHide", "Menu"},
    {"MenuItemHide", "MenuItem"},
    {"ToolbarHide", "Toolbar"},
    {"ToolbarButtonHide", "ToolbarButton"},
    {"ShortcutKeyHide", "ShortcutKey"},
};

constexpr DWORD kSectionChars = 1024;

void Box(const std::string& text) { MessageBox(0, text.c_str(), "workbench", MB_OK); }

}  // namespace

bool CHideUI::Init(const std::string& iniFile) {
  // The file is read once; later calls return at once, even with another file name.
  if (initialised_) return true;
  try {
    // Only these entries can be hidden, as the lines read below are looked up here and never
    // added.
    for (const Hideable& e : kElements) hideable_[{e.kind, e.name}] = false;
  } catch (const std::bad_alloc&) {
    Box("Exception initializing m_pmapHideableUI in CHideUI::Init()");
    return false;
  }
  bool any = false;
  for (const Section& s : kSections) {
    char buffer[kSectionChars] = {};
    GetPrivateProfileSection(s.section, buffer, kSectionChars, iniFile.c_str());
    // The section arrives as strings that each end in a null, with an empty one after the last.
    // Adding 1 steps over the null, and the zeroed buffer makes a missing section an empty list.
    for (const char* line = buffer; *line; line += std::char_traits<char>::length(line) + 1) {
      auto found = hideable_.find({s.kind, line});
      // A line must equal a known name in full. Others are reported to the user and skipped, and
      // the rest of the section still counts.
      if (found == hideable_.end()) {
        Box(std::string(line) + " is not a valid key for the " + s.section + " section of QEL.ini.");
        continue;
      }
      found->second = true;
      any = true;
    }
  }
  anyHidden_ = any;
  // Set only at the end, so a call that ran out of memory can be repeated.
  initialised_ = true;
  return true;
}

bool CHideUI::GetHiddenState(const std::string& kind, const std::string& name, bool& hidden) const {
  hidden = false;
  if (!anyHidden_) return true;
  auto found = hideable_.find({kind, name});
  // A pair that is not in the map is reported as visible, not as a failure.
  hidden = found != hideable_.end() && found->second;
  return true;
}

std::vector<int> CHideUI::MenusToRemove(const std::vector<std::string>& titles) {
  std::vector<int> positions;
  if (!Init() || !anyHidden_) return positions;
  // Runs from the last title to the first, so the positions come out in falling order and removing
  // one menu does not shift those still to be removed.
  for (int i = static_cast<int>(titles.size()) - 1; i >= 0; --i) {
    bool hidden = false;
    if (!GetHiddenState("Menu", "Project", hidden)) {
      Box("Error: m_pHideUI->GetHiddenState()");
      continue;
    }
    // Searching inside the title also finds "&Project", with its mnemonic mark.
    if (hidden && titles[static_cast<std::size_t>(i)].find("Project") != std::string::npos) positions.push_back(i);
  }
  return positions;
}

}  // namespace wb
