/*
 * Loads and saves the layout of the frame, its bars and the editor settings through Profile, and
 * the shown state of the debug bars directly in the registry. Each Load passes the field's current
 * value as the default, so an object must hold its defaults before Load, and keys that are not
 * stored leave it unchanged. The key names must stay the same in Load and Save, or stored settings
 * are lost.
 */
#include "wbshell/frame_settings.h"

#include <limits>

#include "platform/registry.h"
#include "wbshell/profile.h"

namespace wb {
namespace {

constexpr const char kWindow[] = "Window";

// The placement keys, read and written from one list.
struct PlacementKey {
  const char* name;
  // A pointer to member lets Load and Save reach each field in one loop, so a new key needs only a
  // new row.
  int WindowPlacement::*field;
};
constexpr PlacementKey kPlacementKeys[] = {
    {"flags", &WindowPlacement::flags},     {"showCmd", &WindowPlacement::showCmd},
    {"ptMinPosition.x", &WindowPlacement::minX}, {"ptMinPosition.y", &WindowPlacement::minY},
    {"ptMaxPosition.x", &WindowPlacement::maxX}, {"ptMaxPosition.y", &WindowPlacement::maxY},
};
// The rectangle needs its own table because a pointer to a WindowPlacement member cannot name a
// field inside the nested normal.
struct RectKey {
  const char* name;
  int Rect::*field;
};
constexpr RectKey kRectKeys[] = {
    {"rcNormalPosition.left", &Rect::left},
    {"rcNormalPosition.top", &Rect::top},
    {"rcNormalPosition.right", &Rect::right},
    {"rcNormalPosition.bottom", &Rect::bottom},
};

}  // namespace

void WindowPlacement::Load() {
  // Any value could be a real coordinate, zero and negatives included, so the lowest int stands
  // for a missing key.
  constexpr int kMissing = std::numeric_limits<int>::min();
  // One key of the rectangle answers for the whole placement, as Save writes them all together.
  stored = Profile::GetInt(kWindow, "rcNormalPosition.right", kMissing) != kMissing;
  for (const PlacementKey& k : kPlacementKeys) this->*k.field = Profile::GetInt(kWindow, k.name, this->*k.field);
  for (const RectKey& k : kRectKeys) normal.*k.field = Profile::GetInt(kWindow, k.name, normal.*k.field);
}

// Leaves a tenth of the work area free on each side. For an area of 1000 by 800 at the origin the
// result is left 100, top 80, right 900, bottom 720. Adding the area's own left and top keeps this
// right when it does not start at zero.
Rect FirstPlacement(const Rect& workArea) {
  const int width = workArea.right - workArea.left;
  const int height = workArea.bottom - workArea.top;
  const int left = workArea.left + width / 10;
  const int top = workArea.top + height / 10;
  return {left, top, left + width * 4 / 5, top + height * 4 / 5};
}

void WindowPlacement::Save() const {
  for (const PlacementKey& k : kPlacementKeys) Profile::WriteInt(kWindow, k.name, this->*k.field);
  for (const RectKey& k : kRectKeys) Profile::WriteInt(kWindow, k.name, normal.*k.field);
}

// The section name comes from the object, so several bars can use the same three keys without
// clashing.
void BarSettings::Load() {
  cx = Profile::GetInt(section, "cx", cx);
  cy = Profile::GetInt(section, "cy", cy);
  visible = Profile::GetInt(section, "visible", visible);
}

void BarSettings::Save() const {
  Profile::WriteInt(section, "cx", cx);
  Profile::WriteInt(section, "cy", cy);
  Profile::WriteInt(section, "visible", visible);
}

// These keys share the "Window" section with the placement, so their names must differ from the
// placement's.
void EditorSettings::Load() {
  tabSize = Profile::GetInt(kWindow, "TabSize", tabSize);
  autoIndent = Profile::GetInt(kWindow, "AutoIndent", autoIndent);
  fontSize = Profile::GetInt(kWindow, "FontSize", fontSize);
  fontName = Profile::GetString(kWindow, "FontName", fontName);
}

void EditorSettings::Save() const {
  Profile::WriteInt(kWindow, "TabSize", tabSize);
  Profile::WriteInt(kWindow, "AutoIndent", autoIndent);
  Profile::WriteInt(kWindow, "FontSize", fontSize);
  Profile::WriteString(kWindow, "FontName", fontName);
}

bool DebugBarShown(const std::string& name) {
  // Hidden only when the user hid it: a first debugging run shows its bars.
  std::string value;
  // Only a stored "H" hides the bar; a missing value or any other text shows it.
  return !plat::RegGetString(HKEY_CURRENT_USER, kToolbarStatesKey, name, value) || value != "H";
}

void StoreDebugBarShown(const std::string& name, bool shown) {
  // A failed store only leaves the bar hidden at the next start.
  plat::RegSetString(HKEY_CURRENT_USER, kToolbarStatesKey, name, shown ? "V" : "H");
}

}  // namespace wb
