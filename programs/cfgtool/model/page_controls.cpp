/*
 * Moves the values of a settings page between the settings table and plain ControlValue records,
 * driven by the page's ControlDef table. ShowValues reads the rows or their defaults, CheckValues
 * stops at the first number that does not fit, and WriteValues sends the records back through the
 * setters. Values and controls are matched by index, so a values vector must keep the order and
 * length of page.controls. CheckValues has to pass before WriteValues, because writing a number
 * parses its text again and uses the result without a test.
 */
#include "page_controls.h"

#include <charconv>

#include "platform/text.h"
#include "settings/settings.h"

namespace cfgtool {
namespace {

constexpr const char kEnterInteger[] = "Please enter an integer.";
constexpr const char kEnterPositive[] = "Please enter a positive integer.";

int ReadInt(int row, bool defaults) { return defaults ? setting_default_int(row) : setting_int(row); }

int ComboIndex(const ControlDef& c, int value) {
  for (std::size_t i = 0; i < c.entries.size(); ++i)
    if (c.entries[i].value == value) return static_cast<int>(i);
  return -1;
}

int NormalIndex(const ControlDef& c) {
  for (std::size_t i = 0; i < c.entries.size(); ++i)
    if (std::string_view(c.entries[i].label) == "Normal") return static_cast<int>(i);
  return -1;
}

ControlValue Show(const ControlDef& c, bool defaults, std::vector<std::string>& messages) {
  ControlValue v;
  switch (c.kind) {
    case ControlKind::CheckBool:
      v.checked = defaults ? setting_default_bool(c.row) : setting_bool(c.row);
      break;
    case ControlKind::CheckInt:
      v.checked = ReadInt(c.row, defaults) == c.on;
      break;
    case ControlKind::EditInt:
    case ControlKind::EditUnsigned:
      v.text = std::to_string(ReadInt(c.row, defaults));
      break;
    case ControlKind::EditString:
      v.text = defaults ? setting_default_string(c.row) : setting_string(c.row);
      break;
    case ControlKind::Combo: {
      int value = ReadInt(c.row, defaults);
      v.selection = ComboIndex(c, value);
      // Without a message the selection stays -1 and Write stores noSelection. With one, the
      // "Normal" entry is selected, so writing the record back replaces the unlisted value.
      if (v.selection < 0 && c.unknown) {
        messages.push_back(plat::Format(c.unknown, value));
        v.selection = NormalIndex(c);
      }
      break;
    }
    case ControlKind::Slider:
      // A stored value outside the range shows at the nearer end: with min 0 and max 10, a stored
      // 15 gives position 10.
      v.selection = std::clamp(ReadInt(c.row, defaults), c.min, c.max);
      break;
  }
  return v;
}

std::optional<long long> ParseInteger(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // from_chars accepts a minus sign but no plus, so a plus is dropped first and " +7 " gives 7.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The end check refuses text with a tail, such as "12x"; a number too large for long long
  // arrives as an error code.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

std::optional<std::string> Check(const ControlDef& c, const ControlValue& v) {
  if (c.kind != ControlKind::EditInt && c.kind != ControlKind::EditUnsigned) return std::nullopt;
  std::optional<long long> n = ParseInteger(v.text);
  if (c.kind == ControlKind::EditUnsigned) {
    // The setter takes an int, so 2147483648 is refused here although it parsed; Write can then
    // narrow without loss.
    if (!n || *n < 0 || *n > INT32_MAX) return kEnterPositive;
    return std::nullopt;
  }
  if (c.ranged) {
    if (!n || *n < c.min || *n > c.max)
      return "Please enter an integer between " + std::to_string(c.min) + " and " + std::to_string(c.max) + ".";
    return std::nullopt;
  }
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return kEnterInteger;
  return std::nullopt;
}

bool Write(const ControlDef& c, const ControlValue& v) {
  switch (c.kind) {
    case ControlKind::CheckBool: return setting_set_bool(c.row, v.checked);
    case ControlKind::CheckInt: return setting_set_int(c.row, v.checked ? c.on : c.off);
    case ControlKind::EditInt:
    case ControlKind::EditUnsigned: return setting_set_int(c.row, static_cast<int>(*ParseInteger(v.text)));
    case ControlKind::EditString: return setting_set_string(c.row, v.text);
    case ControlKind::Combo:
      return setting_set_int(c.row, v.selection >= 0 && v.selection < static_cast<int>(c.entries.size())
                                        ? c.entries[v.selection].value
                                        : c.noSelection);
    case ControlKind::Slider: return setting_set_int(c.row, v.selection);
  }
  return false;
}

}  // namespace

std::vector<ControlValue> ShowValues(const PageDef& page, bool defaults, std::vector<std::string>& messages) {
  std::vector<ControlValue> values;
  for (const ControlDef& c : page.controls) values.push_back(Show(c, defaults, messages));
  return values;
}

std::optional<Refusal> CheckValues(const PageDef& page, const std::vector<ControlValue>& values) {
  for (std::size_t i = 0; i < page.controls.size(); ++i)
    if (auto prompt = Check(page.controls[i], values[i])) return Refusal{i, *prompt};
  return std::nullopt;
}

bool WriteValues(const PageDef& page, const std::vector<ControlValue>& values) {
  bool ok = true;
  // Write comes before && so that a failed row does not keep the later rows from being written.
  for (std::size_t i = 0; i < page.controls.size(); ++i) ok = Write(page.controls[i], values[i]) && ok;
  return ok;
}

}  // namespace cfgtool
