// Settings functions exported for plug-ins; sections and keys are wide texts.
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "engine/task.h"
#include "engine/text.h"
#include "settings/settings.h"

namespace {

std::string s8(const char16_t* s) { return utf8(s); }

// The plug-in hears of a failed write by the result; the log tells the user.
bool logged(bool written) {
  if (!written) log_settings_write_failure();
  return written;
}

char16_t* heap_copy(const std::u16string& s) {
  auto* p = static_cast<char16_t*>(std::malloc((s.size() + 1) * 2));
  if (p) std::memcpy(p, s.c_str(), (s.size() + 1) * 2);
  return p;
}

}  // namespace

extern "C" {

int MaxStringLength() { return max_string_length(); }

int GetPymFileInt(const char16_t* section, const char16_t* key) {
  return settings_get_int(s8(section), s8(key));
}

bool SetPymFileInt(const char16_t* section, const char16_t* key, int value) {
  return logged(settings_set_int(s8(section), s8(key), value));
}

bool GetPymFileBool(const char16_t* section, const char16_t* key) {
  return settings_get_bool(s8(section), s8(key));
}

bool SetPymFileBool(const char16_t* section, const char16_t* key, bool value) {
  return logged(settings_set_bool(s8(section), s8(key), value));
}

// A table key gives the table's own text; any other key a copy the caller frees.
const char16_t* GetPymFileString(const char16_t* section, const char16_t* key) {
  int row = setting_find_string(s8(section), s8(key));
  if (row >= 0) return setting_string_ref(row);
  return heap_copy(settings_get_string(s8(section), s8(key)));
}

bool SetPymFileString(const char16_t* section, const char16_t* key, const char16_t* text) {
  return logged(settings_set_string(s8(section), s8(key), s8(text)));
}

int GetDefaultPymFileInt(const char16_t* section, const char16_t* key) {
  return settings_default_int(s8(section), s8(key));
}

bool GetDefaultPymFileBool(const char16_t* section, const char16_t* key) {
  return settings_default_bool(s8(section), s8(key));
}

// The default text of a table key, an empty text for any other key; owned here.
const char16_t* GetDefaultPymFileString(const char16_t* section, const char16_t* key) {
  static thread_local std::u16string text;
  text = u16(settings_default_string(s8(section), s8(key)).c_str());
  return text.c_str();
}
}
