// The main window's stored layout: its placement, the two docking windows'
// sizes and visibility, the editor settings and the debugger bars' states.
#pragma once
#include <string>

namespace wb {

// The stored visibility of a docking window: the letters H and V.
constexpr int kBarHidden = 72;
constexpr int kBarVisible = 86;
// Show commands of the placement.
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

struct WindowPlacement {
  int flags = 0;
  int showCmd = kShowNormal;
  int minX = -1, minY = -1, maxX = -1, maxY = -1;
  Rect normal{50, 50, 600, 400};
  // False until a placement was saved: the first start places the window
  // by the screen (FirstPlacement).
  bool stored = false;

  void Load();
  void Save() const;
};

// A first start's window: most of the screen's work area, centred.
Rect FirstPlacement(const Rect& workArea);

// "ProgramSize" for the Project Window, "OutputBarSize" for the Output Window.
struct BarSettings {
  std::string section;
  int cx = 150, cy = 100;
  int visible = kBarHidden;

  explicit BarSettings(std::string name) : section(std::move(name)) {}
  bool shown() const { return visible != kBarHidden; }
  void Load();
  void Save() const;
};

struct EditorSettings {
  int tabSize = 8;
  int autoIndent = -1;
  int fontSize = 10;
  std::string fontName = "Courier New";

  void Load();
  void Save() const;
};

// The debugger bars' per-user states ("Debugger", "Debug Status"): false
// when stored as "H"; a missing value or key reads as shown.
bool DebugBarShown(const std::string& name);
void StoreDebugBarShown(const std::string& name, bool shown);

}  // namespace wb
