// The plat::Ini* forms: whole values without buffer limits.
#include "platform/ini.h"
#include "platform/path.h"

#include "ini_query.h"

namespace plat {

// Gives the INI calls a std::string form, with reads going straight to the ini query functions and
// IniSet through the Windows call. IniPath decides where a file lives: a bare name such as
// "app.ini" goes to the Windows directory, while one with a slash, backslash or drive letter is
// resolved as a path.
std::string IniPath(const std::string& file) {
    if (file.find_first_of("/\\") == std::string::npos && !HasDriveLetter(file)) return WindowsDirFile(file);
    return ResolveForCreate(file);
}

std::string IniGet(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def) {
    std::string value;
    return ini::QueryValue(file, section, key, value) ? value : def;
}

int IniGetInt(const std::string& file, const std::string& section, const std::string& key, int def) {
    std::string value;
    // Missing and empty values both give the default, whereas IniGet returns an empty value as
    // found.
    if (!ini::QueryValue(file, section, key, value) || value.empty()) return def;
    return ini::ParseIntValue(value);
}

bool IniSet(const std::string& file, const std::string& section, const std::string& key,
            const std::string& value) {
    // The pointers are never null, so this cannot delete: an empty key is refused and an empty
    // value is stored.
    return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

std::vector<std::pair<std::string, std::string>> IniSection(const std::string& file, const std::string& section) {
    return ini::SectionPairs(file, section);
}

std::vector<std::string> IniSectionNames(const std::string& file) { return ini::SectionNames(file); }

IniReadBatch::IniReadBatch(const std::string& file) { ini::BeginReadBatch(file); }

// Ends the batch when the object leaves its scope, early returns included.
IniReadBatch::~IniReadBatch() { ini::EndReadBatch(); }

}  // namespace plat
