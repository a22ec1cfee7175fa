// The UTF-16 Reg*W functions over the 8-bit ones: names convert, and string
// data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) converts between the UTF-16
// the caller sees and the UTF-8 that is stored.
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "registry_copy.h"

#include <cstring>
#include <optional>

namespace {

using plat::U16ToUtf8;
using plat::Utf8ToU16;

using plat::reg::CopyOut;
using plat::reg::kSuccess;
// Sizes the buffers of both enumerations, for key names as well.
constexpr DWORD kMaxValueName = 16384 * 4;   // UTF-8 bytes of the longest value name

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Keeps null apart from an empty string, so the 8-bit functions see which one the caller passed.
std::optional<std::string> Narrow(const char16_t* s) {
    if (!s) return std::nullopt;
    return U16ToUtf8(s);
}

// The pointer lives as long as the optional. Written as CStr(Narrow(x)) in an argument, that is
// until the call returns; kept in a variable, it would dangle.
const char* CStr(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

std::string ToStored(DWORD type, const BYTE* data, DWORD size) {
    if (!data) return {};
    if (!IsText(type)) return std::string(reinterpret_cast<const char*>(data), size);
    // 'size' counts bytes, two to a unit; an odd last byte is dropped.
    std::u16string text(size / 2, u'\0');
    // Put together byte by byte, low byte first, so 'data' need not be aligned: 41 00 gives
    // U+0041.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return U16ToUtf8(text);
}

// The reverse of ToStored. A stored "A" with its NUL is 2 bytes and reaches the caller as 41 00 00
// 00, which is 4.
std::string ToCaller(DWORD type, const std::string& stored) {
    if (!IsText(type)) return stored;
    std::string bytes;
    for (char16_t c : Utf8ToU16(stored)) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// '*size' counts UTF-16 units, with the final NUL on the way in and without it on the way out.
LONG CopyName(const std::string& utf8, char16_t* buf, DWORD* size) {
    if (!buf || !size) return LONG(ERROR_INVALID_PARAMETER);
    std::u16string name = Utf8ToU16(utf8);
    if (name.size() + 1 > *size) return LONG(ERROR_MORE_DATA);
    name.copy(buf, name.size());
    buf[name.size()] = 0;
    *size = DWORD(name.size());
    return kSuccess;
}

// Reads a value whole through the 8-bit form.
LONG ReadStored(HKEY key, const char* name, DWORD& type, std::string& data) {
    DWORD size = 0;
    LONG err = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
    // Goes round again when the value has grown since its size was asked; the failed read has left
    // the new length in 'size'.
    while (err == kSuccess) {
        data.resize(size);
        err = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (err == kSuccess) data.resize(size);
        if (err != LONG(ERROR_MORE_DATA)) break;
        err = kSuccess;
    }
    return err;
}

}  // namespace

LONG RegOpenKeyExW(HKEY root, const char16_t* subkey, DWORD options, DWORD access, HKEY* out) {
    return RegOpenKeyEx(root, CStr(Narrow(subkey)), options, access, out);
}

LONG RegCreateKeyExW(HKEY root, const char16_t* subkey, DWORD reserved, char16_t*, DWORD options, DWORD access,
                     void* security, HKEY* out, DWORD* disposition) {
    return RegCreateKeyEx(root, CStr(Narrow(subkey)), reserved, nullptr, options, access, security, out, disposition);
}

LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    DWORD storedType = 0;
    std::string stored;
    // Read whole even when the caller just wants the size, because the UTF-16 length is known only
    // after conversion.
    LONG err = ReadStored(key, CStr(Narrow(name)), storedType, stored);
    if (err != kSuccess) return err;
    if (type) *type = storedType;
    return CopyOut(ToCaller(storedType, stored), data, size);
}

LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    // Must be tested here: 'stored' has a non-null pointer even when empty, so the same test in
    // RegSetValueEx would not catch a null 'data'.
    if (!data && size) return LONG(ERROR_INVALID_PARAMETER);
    std::string stored = ToStored(type, data, size);
    return RegSetValueEx(key, CStr(Narrow(name)), reserved, type, reinterpret_cast<const BYTE*>(stored.data()),
                         DWORD(stored.size()));
}

LONG RegDeleteValueW(HKEY key, const char16_t* name) { return RegDeleteValue(key, CStr(Narrow(name))); }

LONG RegDeleteKeyW(HKEY root, const char16_t* subkey) { return RegDeleteKey(root, CStr(Narrow(subkey))); }

LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameSize, DWORD*, char16_t* cls, DWORD* clsSize,
                   void* lastWrite) {
    // The name is fetched as UTF-8 first, since the caller's size in UTF-16 units says nothing
    // exact about the bytes needed.
    std::string utf8(kMaxValueName, '\0');
    DWORD size = kMaxValueName;
    LONG err = RegEnumKeyEx(key, index, utf8.data(), &size, nullptr, nullptr, nullptr, lastWrite);
    if (err != kSuccess) return err;
    utf8.resize(size);
    err = CopyName(utf8, name, nameSize);
    if (err != kSuccess) return err;
    // The class is answered here, as the 8-bit call was given no buffer for it.
    if (cls && clsSize && *clsSize > 0) *cls = 0;
    if (clsSize) *clsSize = 0;
    return kSuccess;
}

LONG RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
    std::string utf8(kMaxValueName, '\0');
    DWORD size = kMaxValueName;
    // Asks for the name alone; with neither buffer nor size, CopyOut succeeds without copying.
    LONG err = RegEnumValue(key, index, utf8.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (err != kSuccess) return err;
    utf8.resize(size);
    DWORD storedType = 0;
    std::string stored;
    // Read by name rather than by index, so name and data belong together even if the order shifts
    // between the two calls.
    err = ReadStored(key, utf8.c_str(), storedType, stored);
    if (err != kSuccess) return err;
    // The name is handed over before the data, so the caller may have it even when the data gives
    // ERROR_MORE_DATA.
    err = CopyName(utf8, name, nameSize);
    if (err != kSuccess) return err;
    if (type) *type = storedType;
    return CopyOut(ToCaller(storedType, stored), data, dataSize);
}
