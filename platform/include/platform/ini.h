// INI files with the Windows private-profile semantics: case-insensitive
// section and key names, defaults, ';' comments, buffer limits. Files are
// read as UTF-16LE with BOM or as ANSI and written back in the encoding they
// were read in (new files ANSI). A write takes an advisory lock and replaces
// the file atomically. A file name without a directory is taken from the
// Windows directory.
#pragma once
#include "platform/wintypes.h"
#include <string>
#include <vector>

// 8-bit forms take and give UTF-8.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def,
                              char* buf, DWORD size, const char* file);
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// Section as "key=value\0...\0\0"; section names as "name\0...\0\0".
DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file);
DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file);
// key == nullptr deletes the section; value == nullptr deletes the key.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);
// Replaces a section with "key=value\0...\0\0"; nullptr deletes it.
BOOL WritePrivateProfileSection(const char* section, const char* data, const char* file);

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* def,
                               char16_t* buf, DWORD size, const char16_t* file);
UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int def,
                           const char16_t* file);
BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                const char16_t* value, const char16_t* file);

namespace plat {

// Convenience forms over the same store.
std::string IniGet(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def = {});
int IniGetInt(const std::string& file, const std::string& section, const std::string& key, int def);
bool IniSet(const std::string& file, const std::string& section, const std::string& key,
            const std::string& value);
// As IniSet, for a note rewritten often, such as how far a start has got:
// the key becomes the file's last line and from then on only that line is
// rewritten, in place and not forced to disk; every other line stays as it
// was written, so a crash or power loss can cost at most the note.
bool IniSetNote(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);
std::vector<std::pair<std::string, std::string>> IniSection(const std::string& file,
                                                            const std::string& section);
std::vector<std::string> IniSectionNames(const std::string& file);
// Resolves an INI file argument: a bare name lives in the Windows directory.
std::string IniPath(const std::string& file);

// While one lives, this thread's reads of 'file' (named as the reads name it)
// answer from a single reading of it, instead of looking at the file again
// for each key: for a caller that reads many keys at once. Writes still go
// to the file, but reads inside the batch do not see them.
class IniReadBatch {
public:
    explicit IniReadBatch(const std::string& file);
    ~IniReadBatch();
    IniReadBatch(const IniReadBatch&) = delete;
    IniReadBatch& operator=(const IniReadBatch&) = delete;
};

}  // namespace plat
