// File-backed registry: HKEY_LOCAL_MACHINE -> <windir>/registry/machine.reg,
// HKEY_CURRENT_USER -> <windir>/user.reg (that is ${XDG_CONFIG_HOME}/qel/user.reg
// unless $QEL_WINDIR moves it), HKEY_CLASSES_ROOT -> <windir>/registry/classes.reg.
// Text files of key paths and typed values, locked and replaced atomically on
// every change.
#pragma once
#include "platform/wintypes.h"
#include <string>
#include <vector>

struct RegKey;
using HKEY = RegKey*;
HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});

constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                REG_MULTI_SZ = 7, REG_QWORD = 11;
constexpr DWORD REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;   // RegCreateKeyEx disposition
constexpr DWORD KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F;

// Results are Windows error numbers (ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2,
// ERROR_MORE_DATA = 234, ERROR_NO_MORE_ITEMS = 259). Strings are UTF-8.
LONG RegOpenKeyEx(HKEY root, const char* subkey, DWORD options, DWORD access, HKEY* out);
LONG RegCreateKeyEx(HKEY root, const char* subkey, DWORD reserved, char* cls, DWORD options,
                    DWORD access, void* security, HKEY* out, DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* size);
LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size);
LONG RegDeleteValue(HKEY key, const char* name);
LONG RegDeleteKey(HKEY root, const char* subkey);   // key and everything under it
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  char* cls, DWORD* clsSize, void* lastWrite);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize);

// UTF-16 forms. Names are char16_t; sizes of names are in characters. Data
// of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ is UTF-16 here and UTF-8 in the
// 8-bit forms (the same stored value, converted); other types are raw bytes.
LONG RegOpenKeyExW(HKEY root, const char16_t* subkey, DWORD options, DWORD access, HKEY* out);
LONG RegCreateKeyExW(HKEY root, const char16_t* subkey, DWORD reserved, char16_t* cls, DWORD options,
                     DWORD access, void* security, HKEY* out, DWORD* disposition);
LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegDeleteValueW(HKEY key, const char16_t* name);
LONG RegDeleteKeyW(HKEY root, const char16_t* subkey);
LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameSize, DWORD* reserved,
                   char16_t* cls, DWORD* clsSize, void* lastWrite);
LONG RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* nameSize, DWORD* reserved,
                   DWORD* type, BYTE* data, DWORD* dataSize);

namespace plat {
// Convenience: read/write a string or DWORD value ("" names the default value).
bool RegGetString(HKEY root, const std::string& key, const std::string& name, std::string& out);
bool RegSetString(HKEY root, const std::string& key, const std::string& name,
                  const std::string& value);
bool RegGetDword(HKEY root, const std::string& key, const std::string& name, DWORD& out);
bool RegSetDword(HKEY root, const std::string& key, const std::string& name, DWORD value);
std::vector<std::string> RegSubKeys(HKEY root, const std::string& key);
}  // namespace plat
