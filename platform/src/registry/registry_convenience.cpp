// plat::Reg* helpers: one value or the subkey names in a call.
#include "platform/error.h"
#include "platform/registry.h"

namespace plat {

namespace {

// Reads one value whole; false when the key or value is missing.
bool ReadValue(HKEY root, const std::string& key, const std::string& name, DWORD& type, std::string& data) {
    // The handle is opened for this one read and closed again on the way out.
    HKEY h = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &h) != LONG(ERROR_SUCCESS)) return false;
    DWORD size = 0;
    LONG err = RegQueryValueEx(h, name.c_str(), nullptr, &type, nullptr, &size);
    // The value may grow between asking its size and reading it. If 10 bytes were announced and 14
    // are stored by then, the read gives ERROR_MORE_DATA with 'got' at 14, and the next round
    // tries with that.
    while (err == LONG(ERROR_SUCCESS)) {
        data.resize(size);
        DWORD got = size;
        err = RegQueryValueEx(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        // Cuts the buffer when the value has shrunk since its size was asked.
        if (err == LONG(ERROR_SUCCESS)) data.resize(got);
        if (err != LONG(ERROR_MORE_DATA)) break;
        size = got;
        err = LONG(ERROR_SUCCESS);
    }
    RegCloseKey(h);
    return err == LONG(ERROR_SUCCESS);
}

bool WriteValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const void* data,
                DWORD size) {
    HKEY h = nullptr;
    // Creating rather than opening means that missing keys along the path are added.
    if (RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != LONG(ERROR_SUCCESS))
        return false;
    LONG err = RegSetValueEx(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(h);
    return err == LONG(ERROR_SUCCESS);
}

}  // namespace

bool RegGetString(HKEY root, const std::string& key, const std::string& name, std::string& out) {
    DWORD type = 0;
    std::string data;
    if (!ReadValue(root, key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    while (!data.empty() && data.back() == '\0') data.pop_back();
    // Set on success alone, so a caller can put a default in 'out' beforehand.
    out = data;
    return true;
}

bool RegSetString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    // The size takes in the final NUL, which lets the value be written in its readable sz form.
    return WriteValue(root, key, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
}

bool RegGetDword(HKEY root, const std::string& key, const std::string& name, DWORD& out) {
    DWORD type = 0;
    std::string data;
    if (!ReadValue(root, key, name, type, data) || type != REG_DWORD || data.size() != 4) return false;
    // Lowest byte first: 0a 00 00 00 gives 10. The casts to unsigned char keep bytes from 0x80 up
    // from being sign-extended.
    out = DWORD(static_cast<unsigned char>(data[0])) | DWORD(static_cast<unsigned char>(data[1])) << 8 |
          DWORD(static_cast<unsigned char>(data[2])) << 16 | DWORD(static_cast<unsigned char>(data[3])) << 24;
    return true;
}

bool RegSetDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
    // The same byte order as RegGetDword reads, whatever the machine's own is.
    BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return WriteValue(root, key, name, REG_DWORD, bytes, 4);
}

std::vector<std::string> RegSubKeys(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    HKEY h = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &h) != LONG(ERROR_SUCCESS)) return names;
    char name[1024];
    for (DWORD i = 0;; ++i) {
        // Set anew for each name, because RegEnumKeyEx overwrites it with the length of the name
        // it returns.
        DWORD size = sizeof name;
        LONG err = RegEnumKeyEx(h, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (err == LONG(ERROR_NO_MORE_ITEMS)) break;
        if (err == LONG(ERROR_SUCCESS)) names.emplace_back(name, size);
    }
    RegCloseKey(h);
    return names;
}

}  // namespace plat
