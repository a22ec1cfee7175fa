// What the resource list shows, kept apart from the widgets: one row per
// resource index of a type, the column widths, and the buttons the
// selected row allows.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "velim/enums.h"

// A scripts' device as the engine holds it.
struct ScriptDevView {
  bool used = false;  // scripts opened it (or are opening it)
  int owner = -1;     // owning task, -1 none
  DEVSTATE state = DEVSTATE_Undefined;
};
// False when scripts have no element for the device.
using ScriptDevLookup = std::function<bool(RESTYPE type, int index, ScriptDevView* view)>;
// The engine's elements (read on the user-interface thread, as the list is
// only a view).
ScriptDevLookup engine_script_devs();

struct ResRow {
  int index = 0;
  std::string name;   // profile device name, empty without an entry
  std::string task;   // owner task number, or "None"
  std::string state;  // state without prefix, only for a scripts' device
  bool scriptsHold = false;
};

std::vector<ResRow> resmgr_rows(RESTYPE type, const ScriptDevLookup& lookup);

// The four columns' widths from weights 1, 3, 1, 3 in eighths of the list's
// width less the scroll bar and 4 pixels.
std::array<int, 4> resmgr_column_widths(int listWidth, int scrollBarWidth);

// "R&eset" for a scripts' device, "Co&mmands..." for a trunk or media
// resource that scripts do not hold.
struct ResButtons {
  bool reset = false;
  bool commands = false;
};
ResButtons resmgr_buttons(const ResRow* selected);
