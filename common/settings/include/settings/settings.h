// Settings key table and the .pym settings file.
//
// API note
//   settings_load(path, report)  loads every row from the file (defaults for
//       missing keys); each problem is passed to report(message) and makes the
//       load fail; a file that is not there changes no row and not the file
//       the setters write. settings_free() drops loaded texts (back to the defaults).
//   Rows: setting_row::IntRow / BoolRow / StrRow (e.g. setting_row::Task_MaxStringLength,
//       setting_row::KLC_GenerateLineMarks, setting_row::RLLs_RLL1 + i), one
//       per row of settings/settings.inc.
//   setting_int / setting_bool / setting_string (UTF-8 copy) / setting_string_w
//       (UTF-16 copy) read the current value; setting_string_ref gives a UTF-16
//       text that stays valid until settings_free (for exported wrappers).
//   setting_set_int / _bool / _string store the value and write it to the file
//       at once (false when the file write failed or the row is unknown).
//   setting_find_int / _bool / _string (section, key): row or -1; section and
//       key names are compared without regard to case, as the file does.
//   settings_get_* / settings_set_* / settings_default_* (section, key): any key;
//       table keys go through the table, other keys straight to the file.
//   setting_rewind + setting_next_int / _bool / _string iterate the rows.
//   All functions may be called from several threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace setting_row {

enum IntRow : int {
#define QEL_SETTING_INT(section, key, def) section##_##key,
#define QEL_SETTING_BOOL(section, key, def)
#define QEL_SETTING_STR(section, key, def)
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
  IntCount
};

enum BoolRow : int {
#define QEL_SETTING_INT(section, key, def)
#define QEL_SETTING_BOOL(section, key, def) section##_##key,
#define QEL_SETTING_STR(section, key, def)
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
  BoolCount
};

enum StrRow : int {
#define QEL_SETTING_INT(section, key, def)
#define QEL_SETTING_BOOL(section, key, def)
#define QEL_SETTING_STR(section, key, def) section##_##key,
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
  StrCount
};

// The settings file's keys as the other programs that share it know them.
static_assert(IntCount == 66 && BoolCount == 40 && StrCount == 131,
              "a settings row was added or dropped: keys keep their ids, new ones come last");

}  // namespace setting_row

using SettingsReporter = std::function<void(const std::string& message)>;

bool settings_load(const std::string& path, const SettingsReporter& report);
void settings_free();
// errno of the first write to the loaded file that failed since the last
// call, then 0 again; 0 when every write reached the file.
int settings_take_write_error();
// Full path of the loaded file; empty before a load or when it could not be formed.
std::string settings_file_name();

int setting_int(int row);
bool setting_bool(int row);
std::string setting_string(int row);
std::u16string setting_string_w(int row);
const char16_t* setting_string_ref(int row);

bool setting_set_int(int row, int value);
bool setting_set_bool(int row, bool value);
bool setting_set_string(int row, std::string_view text);

int setting_default_int(int row);
bool setting_default_bool(int row);
std::string setting_default_string(int row);

int setting_find_int(std::string_view section, std::string_view key);
int setting_find_bool(std::string_view section, std::string_view key);
int setting_find_string(std::string_view section, std::string_view key);

template <class T>
struct SettingInfo {
  int row;
  std::string section;
  std::string key;
  T value;
  T def;
};
void setting_rewind();
bool setting_next_int(SettingInfo<int>& info);
bool setting_next_bool(SettingInfo<bool>& info);
bool setting_next_string(SettingInfo<std::string>& info);

// Any section and key (the engine's exported settings functions wrap these).
int settings_get_int(std::string_view section, std::string_view key);
bool settings_set_int(std::string_view section, std::string_view key, int value);
bool settings_get_bool(std::string_view section, std::string_view key);
bool settings_set_bool(std::string_view section, std::string_view key, bool value);
// Table key: current text; other key: the file's value, at most 511 characters.
std::u16string settings_get_string(std::string_view section, std::string_view key);
bool settings_set_string(std::string_view section, std::string_view key, std::string_view text);
int settings_default_int(std::string_view section, std::string_view key);
bool settings_default_bool(std::string_view section, std::string_view key);
std::string settings_default_string(std::string_view section, std::string_view key);
