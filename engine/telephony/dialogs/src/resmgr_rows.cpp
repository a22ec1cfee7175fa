/*
 * Joins two sources into the list's rows: device names from CDevMgr and script ownership from a
 * lookup. The lookup is a parameter, so engine_script_devs can be replaced by a fixed table in
 * tests.
 */
#include "resmgr_rows.h"

#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "velim/devmgr.h"
#include "velim/dev.h"
#include "velim/enum_names.h"
#include "velim/regid.h"

namespace {
constexpr int kRowNameSize = 32;
constexpr int kWeights[4] = {1, 3, 1, 3};
}  // namespace

ScriptDevLookup engine_script_devs() {
  return [](RESTYPE type, int index, ScriptDevView* view) {
    CPymDev* elem = CPymDevMgr::FindUsed(type, index);
    if (!elem) return false;
    view->used = elem->IsUsed();
    view->owner = elem->Owner();
    view->state = elem->Dev()->GetState();
    return true;
  };
}

std::vector<ResRow> resmgr_rows(RESTYPE type, const ScriptDevLookup& lookup) {
  std::vector<ResRow> rows;
  int count = 0;
  if (!CDevMgr::GetResDevCount(type, &count)) return rows;
  for (int i = 0; i < count; ++i) {
    ResRow row;
    row.index = i;
    char name[kRowNameSize] = {};
    int needed = 0;
    if (CDevMgr::GetDevStrRes(type, i, REGID_DevName, name, kRowNameSize, &needed)) row.name = name;
    ScriptDevView view;
    // An empty lookup is allowed; each device then counts as not held by scripts.
    const bool known = lookup && lookup(type, i, &view);
    row.scriptsHold = known && view.used;
    // A device in use with owner 3 shows "3"; one with owner -1, or one not in use, shows "None".
    row.task = row.scriptsHold && view.owner >= 0 ? std::to_string(view.owner) : "None";
    if (row.scriptsHold) row.state = StripPrefix(DevStateToStr(view.state));
    rows.push_back(row);
  }
  return rows;
}

std::array<int, 4> resmgr_column_widths(int listWidth, int scrollBarWidth) {
  // For 820 and 16 the usable width is 800, giving 100, 300, 100 and 300. A list narrower than the
  // deductions gives zeros, and division may leave a few pixels over: 803 shares out as 802.
  const int usable = std::max(0, listWidth - scrollBarWidth - 4);
  std::array<int, 4> widths{};
  for (int c = 0; c < 4; ++c) widths[static_cast<std::size_t>(c)] = usable * kWeights[c] / 8;
  return widths;
}

ResButtons resmgr_buttons(const ResRow* selected) {
  // Without a selection both buttons are off; otherwise exactly one is on.
  if (!selected) return {};
  return {selected->scriptsHold, !selected->scriptsHold};
}
