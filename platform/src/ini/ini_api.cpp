// The private-profile functions. Buffer rules follow Windows: a value or
// default that does not fit is cut to size-1 characters and size-1 is
// returned; a list (section names, key names, section lines) that does not
// fit ends with its last string cut short and two NULs, and size-2 is
// returned. A default loses its trailing blanks. A null file name means
// WIN.INI. Names or values that would change the file's structure (line
// breaks, ']' in a section, '=' in a key) are refused.
#include "platform/error.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/text.h"

#include "ini_query.h"
#include "ini_store.h"

#include <cerrno>
#include <optional>

namespace {

using namespace plat;

// Reads and writes INI files through the Windows calls. Reads go from LookUp or ListFor to the ini
// query functions, then through FillString or FillList into the caller's buffer. Writes are
// validated first, then Apply resolves the path, runs the edit on the document and reports the
// write with NoteWritten. The wide forms convert to UTF-8 and share the same helpers, and failures
// are left in the thread's last error.
std::string FileName(const char* file) { return file ? file : "WIN.INI"; }

template <class Ch>
DWORD FillString(const std::basic_string<Ch>& s, Ch* buf, DWORD size) {
    if (!buf || size == 0) return 0;
    // Strictly less, as the NUL needs a place too: "abcd" with size 4 is stored as "abc" and
    // returns 3.
    if (s.size() < size) {
        s.copy(buf, s.size());
        buf[s.size()] = 0;
        return DWORD(s.size());
    }
    s.copy(buf, size - 1);
    buf[size - 1] = 0;
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
}

template <class Ch>
DWORD FillList(const std::vector<std::basic_string<Ch>>& items, Ch* buf, DWORD size) {
    if (!buf || size == 0) return 0;
    // Two NULs do not fit in one character, so the buffer just becomes an empty string.
    if (size < 2) {
        buf[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const auto& item : items) {
        // One place is kept for the list's closing NUL. With size 8, "abc" takes four places;
        // "defg" would need five more, so only "de" is copied, the last two places become NUL and
        // 6 is returned.
        if (pos + item.size() + 1 > size - 1) {
            // A list that already fills the buffer takes nothing of this item.
            if (pos < size - 2) item.copy(buf + pos, size - 2 - pos);
            buf[size - 2] = 0;
            buf[size - 1] = 0;
            SetLastError(ERROR_MORE_DATA);
            return size - 2;
        }
        item.copy(buf + pos, item.size());
        pos += DWORD(item.size());
        buf[pos++] = 0;
    }
    buf[pos] = 0;
    // An empty list has no string whose NUL could be the first of the pair, so the second is
    // written here. The size check above guarantees the room.
    if (pos == 0) buf[1] = 0;
    return pos;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

std::vector<std::u16string> Widen(const std::vector<std::string>& items) {
    std::vector<std::u16string> out;
    for (const auto& s : items) out.push_back(Utf8ToU16(s));
    return out;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool ValidSection(std::string_view s) { return !HasLineBreak(s) && s.find(']') == std::string_view::npos; }

// Blank lines pass. A line whose first non-blank character is '[' is refused, since it would read
// back as a section header.
bool ValidLine(std::string_view line) {
    std::size_t start = line.find_first_not_of(" \t");
    return !HasLineBreak(line) && (start == std::string_view::npos || line[start] != '[');
}

// A key needs at least one non-blank character, and that test must stand before the indexing,
// which would otherwise use npos. A leading ';' is refused because the line would read back as a
// comment.
bool ValidKey(std::string_view k) {
    return ValidLine(k) && k.find('=') == std::string_view::npos && k.find_first_not_of(" \t") != std::string_view::npos &&
           k[k.find_first_not_of(" \t")] != ';';
}

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

BOOL Apply(const char* file, const std::function<bool(ini::Document&)>& edit, Sync sync = Sync::Forced) {
    std::string path = IniPath(FileName(file));
    if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (!ini::Modify(path, edit, sync)) {
        // The reason for the failure is taken from errno, so no other call may come between Modify
        // and this line.
        SetLastErrorFromErrno();
        return FALSE;
    }
    // Reached only after a successful write, with both the name as the caller gave it and the
    // resolved path.
    ini::NoteWritten(FileName(file), path);
    return TRUE;
}

// The string a Get...String call gives before the buffer rules.
std::optional<std::string> LookUp(const char* section, const char* key, const char* file) {
    std::string value;
    if (!section || !key) return std::nullopt;
    if (!ini::QueryValue(FileName(file), section, key, value)) return std::nullopt;
    return value;
}

std::vector<std::string> ListFor(const char* section, const char* file) {
    // A null section wins over the key: the section names are listed even if a key was given.
    return section ? ini::KeyNames(FileName(file), section) : ini::SectionNames(FileName(file));
}

// Null stays distinct from an empty string, because a null section, key or value selects a
// different operation.
std::optional<std::string> Narrow(const char16_t* s) {
    if (!s) return std::nullopt;
    return U16ToUtf8(s);
}

// The pointer belongs to the optional, which must outlive its use; the wide functions therefore
// keep theirs in locals.
const char* CStr(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

BOOL WriteString(const char* section, const char* key, const char* value, const char* file, Sync sync) {
    // With all three null there is nothing to change, so this succeeds without touching a file.
    if (!section && !key && !value) return TRUE;
    if (!section || !ValidSection(section) || (key && !ValidKey(key)) || (value && HasLineBreak(value)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string s = section;
    // A null key deletes the whole section, and a null value further down deletes one key. The
    // edits capture local strings by reference, so they must run before this function returns.
    if (!key) return Apply(file, [&](ini::Document& d) { return d.DeleteSection(s); }, sync);
    std::string k = key;
    if (!value) return Apply(file, [&](ini::Document& d) { return d.DeleteKey(s, k); }, sync);
    std::string v = value;
    return Apply(file, [&](ini::Document& d) { return d.Set(s, k, v); }, sync);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, DWORD size,
                              const char* file) {
    if (!section || !key) return FillList(ListFor(section, file), buf, size);
    std::optional<std::string> value = LookUp(section, key, file);
    // Set before the buffer is filled, so that a default cut short replaces it with
    // ERROR_MORE_DATA.
    if (!value) SetLastError(ERROR_FILE_NOT_FOUND);
    return FillString(value ? *value : TrimRight(def ? def : ""), buf, size);
}

DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* def, char16_t* buf,
                               DWORD size, const char16_t* file) {
    auto s = Narrow(section), k = Narrow(key), f = Narrow(file);
    if (!s || !k) return FillList(Widen(ListFor(CStr(s), CStr(f))), buf, size);
    std::optional<std::string> value = LookUp(CStr(s), CStr(k), CStr(f));
    if (!value) SetLastError(ERROR_FILE_NOT_FOUND);
    // Converted before the buffer rules apply, so size and result count char16_t units, not UTF-8
    // bytes.
    return FillString(Utf8ToU16(value ? *value : TrimRight(def ? U16ToUtf8(def) : "")), buf, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
    std::optional<std::string> value = LookUp(section, key, file);
    // A key that is present but empty also gives the default, unlike in the string form, which
    // returns the empty value.
    if (!value || value->empty()) return UINT(def);
    return UINT(ini::ParseIntValue(*value));
}

UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int def, const char16_t* file) {
    auto s = Narrow(section), k = Narrow(key), f = Narrow(file);
    return GetPrivateProfileInt(CStr(s), CStr(k), def, CStr(f));
}

DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file) {
    std::vector<std::string> lines;
    // With a null section the list stays empty and the caller gets two NULs and 0.
    if (section) ini::SectionLines(FileName(file), section, lines);
    return FillList(lines, buf, size);
}

DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file) {
    return FillList(ini::SectionNames(FileName(file)), buf, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    return WriteString(section, key, value, file, Sync::Forced);
}

bool plat::IniSetNote(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) {
    if (!ValidSection(section) || !ValidKey(key) || HasLineBreak(value)) return Fail(ERROR_INVALID_PARAMETER);
    std::string path = IniPath(FileName(file.c_str()));
    if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
    if (!ini::ModifyNote(path, section, key, value)) {
        SetLastErrorFromErrno();
        return false;
    }
    ini::NoteWritten(FileName(file.c_str()), path);
    return true;
}

BOOL WritePrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* value,
                                const char16_t* file) {
    auto s = Narrow(section), k = Narrow(key), v = Narrow(value), f = Narrow(file);
    return WritePrivateProfileString(CStr(s), CStr(k), CStr(v), CStr(f));
}

BOOL WritePrivateProfileSection(const char* section, const char* data, const char* file) {
    if (!section || !ValidSection(section)) return Fail(ERROR_INVALID_PARAMETER);
    std::string s = section;
    if (!data) return Apply(file, [&](ini::Document& d) { return d.DeleteSection(s); });
    std::vector<std::string> lines;
    // The data is a run of NUL-ended strings closed by an empty one. For "a=1" and "b=2" the
    // pointer moves by 4 each time, past the text and its NUL. Every line is checked before Apply,
    // so one bad line leaves the file unchanged.
    for (const char* p = data; *p; p += lines.back().size() + 1) {
        lines.emplace_back(p);
        if (!ValidLine(lines.back())) return Fail(ERROR_INVALID_PARAMETER);
    }
    return Apply(file, [&](ini::Document& d) { return d.ReplaceSection(s, lines); });
}
