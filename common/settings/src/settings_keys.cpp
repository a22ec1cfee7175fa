// Settings by section and key: table lookup, row iteration, and the functions
// behind the exported settings calls, which also reach keys outside the table.
#include "settings/settings.h"

#include "platform/ini.h"
#include "platform/text.h"
#include "settings_state.h"
#include "settings_table.h"

using namespace settings_table;
using namespace settings_detail;

namespace {

// Goes through the rows in order and returns the index of the first match, or -1. The index equals
// the enum value in setting_row, since the table and the enums are built from the same list:
// "task" and "MAXSTRINGLENGTH" give 48.
template <class Row>
int Find(const Row* rows, std::size_t count, std::string_view section, std::string_view key) {
  for (std::size_t i = 0; i < count; ++i)
    if (plat::IEquals(rows[i].section, section) && plat::IEquals(rows[i].key, key))
      return static_cast<int>(i);
  return -1;
}

// Takes the settings lock for the copy, so it must not be called with s.mu held; std::mutex cannot
// be locked twice by one thread.
std::string LoadedFile() { return settings_file_name(); }

}  // namespace

// Rows are numbered separately for each type, so a boolean key such as KLC / GenerateLineMarks
// gives -1 here, and a row found here is valid only for the int functions.
int setting_find_int(std::string_view section, std::string_view key) {
  return Find(kIntRows, kIntRowCount, section, key);
}
int setting_find_bool(std::string_view section, std::string_view key) {
  return Find(kBoolRows, kBoolRowCount, section, key);
}
int setting_find_string(std::string_view section, std::string_view key) {
  return Find(kStrRows, kStrRowCount, section, key);
}

// There is one cursor per type for the whole process, not one per caller; this call puts all three
// back to the first row.
void setting_rewind() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.nextInt = s.nextBool = s.nextStr = 0;
}

bool setting_next_int(SettingInfo<int>& info) {
  State& s = state();
  std::lock_guard lock(s.mu);
  // At the end 'info' is left as it was, still holding the last row, and the cursor stays there
  // until setting_rewind.
  if (s.nextInt >= kIntRowCount) return false;
  const IntRowDef& r = kIntRows[s.nextInt];
  info = {static_cast<int>(s.nextInt), r.section, r.key, s.ints[s.nextInt], r.def};
  ++s.nextInt;
  return true;
}

bool setting_next_bool(SettingInfo<bool>& info) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (s.nextBool >= kBoolRowCount) return false;
  const BoolRowDef& r = kBoolRows[s.nextBool];
  info = {static_cast<int>(s.nextBool), r.section, r.key, s.bools[s.nextBool], r.def};
  ++s.nextBool;
  return true;
}

bool setting_next_string(SettingInfo<std::string>& info) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (s.nextStr >= kStrRowCount) return false;
  const StrRowDef& r = kStrRows[s.nextStr];
  const auto& v = s.strs[s.nextStr];
  // A null entry means that the row's default applies, so it is put in here; both texts are
  // converted to UTF-8 copies.
  info = {static_cast<int>(s.nextStr), r.section, r.key, plat::U16ToUtf8(v ? *v : std::u16string(r.def)),
          plat::U16ToUtf8(r.def)};
  ++s.nextStr;
  return true;
}

// A table key is answered from memory. Any other key is read from the file on each call, giving 0
// when the key is missing or no file is loaded.
int settings_get_int(std::string_view section, std::string_view key) {
  int row = setting_find_int(section, key);
  if (row >= 0) return setting_int(row);
  std::string file = LoadedFile();
  if (file.empty()) return 0;
  return static_cast<int>(GetPrivateProfileInt(std::string(section).c_str(),
                                               std::string(key).c_str(), 0, file.c_str()));
}

bool settings_set_int(std::string_view section, std::string_view key, int value) {
  int row = setting_find_int(section, key);
  if (row >= 0) return setting_set_int(row, value);
  // WriteValue expects the caller to hold the lock. It is taken only after the table branch has
  // returned, because setting_set_int locks the same mutex itself.
  State& s = state();
  std::lock_guard lock(s.mu);
  return WriteValue(s, std::string(section).c_str(), std::string(key).c_str(),
                    std::to_string(value));
}

bool settings_get_bool(std::string_view section, std::string_view key) {
  int row = setting_find_bool(section, key);
  if (row >= 0) return setting_bool(row);
  std::string file = LoadedFile();
  if (file.empty()) return false;
  // Any nonzero number counts as true, so "On=3" reads as true.
  return GetPrivateProfileInt(std::string(section).c_str(), std::string(key).c_str(), 0,
                              file.c_str()) != 0;
}

bool settings_set_bool(std::string_view section, std::string_view key, bool value) {
  int row = setting_find_bool(section, key);
  if (row >= 0) return setting_set_bool(row, value);
  State& s = state();
  std::lock_guard lock(s.mu);
  // Written as a digit because settings_get_bool reads the value back as a number.
  return WriteValue(s, std::string(section).c_str(), std::string(key).c_str(), value ? "1" : "0");
}

std::u16string settings_get_string(std::string_view section, std::string_view key) {
  int row = setting_find_string(section, key);
  if (row >= 0) return setting_string_w(row);
  std::string file = LoadedFile();
  // Without a loaded file the answer is empty, the same as for a missing key.
  if (file.empty()) return {};
  return ReadText(std::string(section).c_str(), std::string(key).c_str(), u"", file);
}

bool settings_set_string(std::string_view section, std::string_view key, std::string_view text) {
  int row = setting_find_string(section, key);
  // The table setter skips the write when the text is unchanged; the path below, for other keys,
  // writes every time.
  if (row >= 0) return setting_set_string(row, text);
  State& s = state();
  std::lock_guard lock(s.mu);
  return WriteValue(s, std::string(section).c_str(), std::string(key).c_str(), std::string(text));
}

int settings_default_int(std::string_view section, std::string_view key) {
  // An unknown key needs no check here: the lookup gives -1, and the default functions answer an
  // invalid row with 0, false or an empty text.
  return setting_default_int(setting_find_int(section, key));
}
bool settings_default_bool(std::string_view section, std::string_view key) {
  return setting_default_bool(setting_find_bool(section, key));
}
std::string settings_default_string(std::string_view section, std::string_view key) {
  return setting_default_string(setting_find_string(section, key));
}
