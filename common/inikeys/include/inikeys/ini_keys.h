// Typed keys of QEL.INI and Velim.INI (rows in inikeys/ini_keys.inc).
//
// API note
//   ini_key::Profile_Path, ini_key::WaveDevice_Backend, ...   one constant per
//       key: file, section, key name and default, typed Int, Bool or Text.
//   ini_key::VelimClients, ...   a section read whole (file and section name).
//   ini_read(key)          the key's value from its file, the default when the
//                          key is missing (Int and Bool also when it is empty).
//   ini_write(key, text)   writes a Text key; false when the write failed.
//   ini_write_note(key, text)   the same, for a note rewritten often: only
//                          its own line, kept last, is written again.
//   ini_read_section(section, buf, size)   the section's lines as
//                          GetPrivateProfileSection gives them.
//   ini_read(section, key) one key of a whole section ("" when missing).
#pragma once

#include <string>

#include "platform/ini.h"

namespace ini_key {

inline constexpr const char* kQel = "QEL.INI";
inline constexpr const char* kVelim = "Velim.INI";

struct Int {
  const char* file;
  const char* section;
  const char* key;
  int def;
};
struct Bool {
  const char* file;
  const char* section;
  const char* key;
  bool def;
};
struct Text {
  const char* file;
  const char* section;
  const char* key;
  const char* def;
};
struct Section {
  const char* file;
  const char* section;
};

#define QEL_INI_KEY(file, section, key, type, def) \
  inline constexpr type section##_##key{k##file, #section, #key, def};
#define QEL_INI_SECTION(file, section) inline constexpr Section section{k##file, #section};
#include "inikeys/ini_keys.inc"
#undef QEL_INI_KEY
#undef QEL_INI_SECTION

}  // namespace ini_key

inline int ini_read(const ini_key::Int& k) { return plat::IniGetInt(k.file, k.section, k.key, k.def); }
inline bool ini_read(const ini_key::Bool& k) {
  return plat::IniGetInt(k.file, k.section, k.key, k.def ? 1 : 0) != 0;
}
inline std::string ini_read(const ini_key::Text& k) { return plat::IniGet(k.file, k.section, k.key, k.def); }
inline bool ini_write(const ini_key::Text& k, const std::string& text) {
  return plat::IniSet(k.file, k.section, k.key, text);
}
inline bool ini_write_note(const ini_key::Text& k, const std::string& text) {
  return plat::IniSetNote(k.file, k.section, k.key, text);
}
inline DWORD ini_read_section(const ini_key::Section& s, char* buf, DWORD size) {
  return GetPrivateProfileSection(s.section, buf, size, s.file);
}
inline std::string ini_read(const ini_key::Section& s, const std::string& key) {
  return plat::IniGet(s.file, s.section, key);
}
