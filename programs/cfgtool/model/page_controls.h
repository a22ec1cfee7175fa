// The control-to-key tables of the settings pages: each control of a page,
// the settings row it shows and writes, and how its value is shown, checked
// and written. Pages write their rows in table order.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cfgtool {

enum class ControlKind {
  CheckBool,    // check box on a boolean row
  CheckInt,     // check box on an integer row: 'on' when checked, 'off' when not
  EditInt,      // signed integer, in [min, max] when ranged
  EditUnsigned, // non-negative integer
  EditString,
  Combo,        // fixed entries, each with its value
  Slider,       // integer in [min, max]
};

struct ComboEntry {
  const char* label;
  int value;
};

struct ControlDef {
  ControlKind kind;
  int id;
  const char* label;
  int row;                      // an IntRow, BoolRow or StrRow by kind
  int on = 1, off = 0;          // CheckInt
  bool ranged = false;          // EditInt
  int min = 0, max = 0;         // EditInt when ranged, Slider
  std::span<const ComboEntry> entries = {};
  int noSelection = 0;          // Combo: written when nothing is selected
  const char* unknown = nullptr;  // Combo: message for a value not listed; selects "Normal"
  int enabledBy = 0;            // the id of the check box that enables this control
};

struct PageDef {
  const char* group;
  int dialogId;
  const char* caption;
  const char* description;
  std::span<const ControlDef> controls;
};

// What a control shows.
struct ControlValue {
  bool checked = false;
  std::string text;
  int selection = -1;  // Combo: entry index; Slider: position
  bool operator==(const ControlValue&) const = default;
};

// The page's controls with the rows' current values or built-in defaults.
// A combo value not in its list adds its message to 'messages'.
std::vector<ControlValue> ShowValues(const PageDef& page, bool defaults, std::vector<std::string>& messages);

// The first control whose value fails its check, with the prompt.
struct Refusal {
  std::size_t control;
  std::string prompt;
};
std::optional<Refusal> CheckValues(const PageDef& page, const std::vector<ControlValue>& values);

// Writes every row of the page in order through the setters; false when a
// write failed. The values must have passed CheckValues.
bool WriteValues(const PageDef& page, const std::vector<ControlValue>& values);

}  // namespace cfgtool
