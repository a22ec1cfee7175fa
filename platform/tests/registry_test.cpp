/*
 * Writes keys and values through the 8-bit and wide registry calls, then reads them back to check
 * types, sizes, error codes and ordering. Tests that care about persistence call ReopenFromCopy
 * between the two halves, so the second half is answered from the files and not from what the
 * process remembers. Open handles are closed before that switch and opened again after it. One
 * test starts from a file written by hand, and another has several processes write the same key at
 * once. Key and value names match without regard to case, so lookups often use another spelling
 * than the one stored.
 */
#include "platform/error.h"
#include "platform/registry.h"
#include "temp_windir.h"
#include "testing/waits.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plat;
namespace fs = std::filesystem;

// Takes root_ and windir_ from the base fixture; QEL_WINDIR is how a changed directory reaches the
// registry code.
class RegistryTest : public TempWindirTest {
protected:
    // Moves the Windows directory to a copy of the current one: a path the
    // process has never read, so every value must come from the files.
    void ReopenFromCopy() {
        // The counter goes up before use, so the first copy is copy1 and the next copy2; a reused
        // path would be one the process may already have read.
        std::string copy = root_ + "/copy" + std::to_string(++copies_);
        // The copy is made while windir_ still names the old directory. Nothing is flushed here,
        // so a value reaches the copy only if the earlier set call has already written it to disk.
        fs::copy(windir_, copy, fs::copy_options::recursive);
        windir_ = copy;
        ::setenv("QEL_WINDIR", windir_.c_str(), 1);
    }
    int copies_ = 0;
};

// Stores one value of each awkward kind, then reads them back from a copy of the files, comparing
// type, size and bytes.
TEST_F(RegistryTest, CreateSetQueryAndPersist) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, &disposition),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Backslashes, quotes and a line break are the characters a quoted, line-based text format has
    // to escape. sizeof counts the ending NUL, which is stored as part of the value.
    const char text[] = "C:\\Program Files\\\"quoted\"\nline";
    DWORD count = 10;
    // The compiler's own NUL closes the list: "one", NUL, "two", NUL and the final NUL make 9
    // bytes.
    const char multi[] = "one\0two\0";
    std::string blob;
    // Holds each byte value from 0 to 255 once, so a byte that is lost or changed on the way
    // through the file shows up.
    for (int i = 0; i < 256; ++i) blob += char(i);
    // Three bytes without a NUL: a REG_SZ must come back with size 3, with no terminator added.
    const char noNul[] = {'r', 'a', 'w'};
    std::uint64_t big = 0x0102030405060708ULL;
    ASSERT_EQ(RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
    ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4), 0);
    ASSERT_EQ(RegSetValueEx(key, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi), 0);
    ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()), 256), 0);
    ASSERT_EQ(RegSetValueEx(key, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(noNul), 3), 0);
    ASSERT_EQ(RegSetValueEx(key, "Big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&big), 8), 0);
    // The empty name is the key's default value. The size 4 is three characters and the NUL.
    ASSERT_EQ(RegSetValueEx(key, "", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%X%"), 4), 0);
    // A type number with no name here, no data at all, and a value name containing a quote, a tab
    // and an equals sign must still survive the file.
    ASSERT_EQ(RegSetValueEx(key, "Odd \"name\"\t=", 0, 99, nullptr, 0), 0);
    EXPECT_EQ(RegCloseKey(key), 0);

    ReopenFromCopy();
    // The path differs in case from the one created, and the fresh directory means the key is
    // found through the files.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\HALVERN\\velim", 0, KEY_READ, &key), 0);
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    } const cases[] = {
        {"path", REG_SZ, std::string(text, sizeof text)},
        {"COUNT", REG_DWORD, std::string(reinterpret_cast<const char*>(&count), 4)},
        {"List", REG_MULTI_SZ, std::string(multi, sizeof multi)},
        {"Blob", REG_BINARY, blob},
        {"Raw", REG_SZ, std::string(noNul, 3)},
        {"Big", REG_QWORD, std::string(reinterpret_cast<const char*>(&big), 8)},
        {"", REG_EXPAND_SZ, std::string("%X%", 4)},
        {"odd \"NAME\"\t=", 99, ""},
    };
    for (const auto& c : cases) {
        DWORD type = 0, size = 0;
        // A null buffer asks for the type and size alone; the size then sets the length of the
        // buffer for the second query.
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        // This stops the test on a mismatch because the read below fills a buffer of exactly this
        // size.
        ASSERT_EQ(size, c.data.size()) << c.name;
        std::string got(size, '\0');
        EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(got.data()), &size), 0);
        EXPECT_EQ(got, c.data) << c.name;
    }
    RegCloseKey(key);
    DWORD value = 0;
    EXPECT_TRUE(RegGetDword(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", "Count", value));
    EXPECT_EQ(value, 10u);
}

// Covers what a query does with a short buffer, a missing value, a missing size and a closed
// handle.
TEST_F(RegistryTest, QueryBufferRules) {
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, "Software\\Q", "Name", "hello"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_READ, &key), 0);
    BYTE buf[16];
    std::memset(buf, '#', sizeof buf);
    DWORD size = 3, type = 0;
    // "hello" and its NUL need 6 bytes but 3 are offered: the call fails, reports 6 in size and
    // leaves the '#' filler in the first byte.
    EXPECT_EQ(RegQueryValueEx(key, "name", nullptr, &type, buf, &size), LONG(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buf[0], '#');
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "name", nullptr, &type, buf, &size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "hello");
    EXPECT_EQ(RegQueryValueEx(key, "missing", nullptr, &type, buf, &size), LONG(ERROR_FILE_NOT_FOUND));
    // A buffer without a size gives the call no limit to write within, so it is refused.
    EXPECT_EQ(RegQueryValueEx(key, "name", nullptr, nullptr, buf, nullptr), LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegCloseKey(key), 0);
    // A second close of the same handle is an error, while closing a predefined root succeeds and
    // needs no open first.
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);
    EXPECT_TRUE(fs::exists(windir_ + "/user.reg"));
}

TEST_F(RegistryTest, EnumeratesKeysSortedAndValuesInOrder) {
    // "beta\Inner" lands in the existing "Beta", which keeps its first spelling. CLSID therefore
    // has three direct subkeys, not four.
    for (const char* sub : {"Zeta", "alpha", "Beta", "beta\\Inner"})
        ASSERT_TRUE(RegSetDword(HKEY_CLASSES_ROOT, std::string("CLSID\\") + sub, "v", 1));
    ASSERT_TRUE(RegSetString(HKEY_CLASSES_ROOT, "CLSID", "second", "2"));
    ASSERT_TRUE(RegSetString(HKEY_CLASSES_ROOT, "CLSID", "first", "1"));
    ReopenFromCopy();
    // Sorting ignores case: plain byte order would put "alpha" after "Zeta".
    EXPECT_EQ(RegSubKeys(HKEY_CLASSES_ROOT, "clsid"), (std::vector<std::string>{"alpha", "Beta", "Zeta"}));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), 0);
    char name[8];
    // On input the size counts characters including the NUL, on success it returns the length
    // without it: "alpha" needs 6 and reports 5. It has to be set again before each call for that
    // reason.
    DWORD size = 3;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), LONG(ERROR_MORE_DATA));
    size = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(name, "alpha");
    size = sizeof name;
    // The three subkeys have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(RegEnumKeyEx(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), LONG(ERROR_NO_MORE_ITEMS));
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        size = sizeof name;
        DWORD type = 0, dataSize = 0;
        LONG r = RegEnumValue(key, i, name, &size, nullptr, &type, nullptr, &dataSize);
        if (r == LONG(ERROR_NO_MORE_ITEMS)) break;
        ASSERT_EQ(r, 0);
        EXPECT_EQ(type, REG_SZ);
        // One digit and its NUL.
        EXPECT_EQ(dataSize, 2u);
        values.emplace_back(name, size);
    }
    // Values keep the order in which they were set, unlike subkeys; sorted names would put "first"
    // ahead.
    EXPECT_EQ(values, (std::vector<std::string>{"second", "first"}));
    RegCloseKey(key);
}

// Deletes a value and then a key with a subkey below it, and checks that the neighbouring key
// stays.
TEST_F(RegistryTest, DeletesValuesAndSubtrees) {
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, "A\\B\\C", "x", "1"));
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, "A\\B", "y", "2"));
    ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, "A\\Keep", "z", "3"));
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "a\\b", 0, KEY_ALL_ACCESS, &b), 0);
    EXPECT_EQ(RegDeleteValue(b, "Y"), 0);
    EXPECT_EQ(RegDeleteValue(b, "y"), LONG(ERROR_FILE_NOT_FOUND));
    // The key still contains C and is open through b; the delete succeeds anyway and takes C with
    // it.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A\\b"), 0);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "A\\b"), LONG(ERROR_FILE_NOT_FOUND));
    // An empty subkey name would mean the root itself, which may not be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), LONG(ERROR_ACCESS_DENIED));
    // A handle to a deleted key says so.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(b, "x", nullptr, nullptr, nullptr, &size), 1018);
    EXPECT_EQ(RegSetValueEx(b, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), 1018);
    RegCloseKey(b);
    // Reading from a copy shows that the deletion reached the files and not just the open process.
    ReopenFromCopy();
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A\\B\\C", 0, KEY_READ, &gone), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegSubKeys(HKEY_LOCAL_MACHINE, "A"), std::vector<std::string>{"Keep"});
    std::string z;
    EXPECT_TRUE(RegGetString(HKEY_LOCAL_MACHINE, "A\\Keep", "z", z));
    EXPECT_EQ(z, "3");
}

TEST_F(RegistryTest, OpenCreateAndHandles) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Nothing", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Base", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition), 0);
    HKEY child = nullptr;
    // Creates the missing Child on the way to Leaf, which is why the next create, spelled
    // "BASE\child", reports an existing key.
    ASSERT_EQ(RegCreateKeyEx(key, "Child\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disposition), 0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(child);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "BASE\\child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                             &disposition),
              0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(child);
    // A line break in a key name is refused; passing no disposition pointer is allowed.
    EXPECT_EQ(RegCreateKeyEx(key, "bad\nname", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              LONG(ERROR_INVALID_PARAMETER));
    RegCloseKey(key);
    // A closed handle is also rejected as the parent of an open.
    EXPECT_EQ(RegOpenKeyEx(key, "Child", 0, KEY_READ, &child), LONG(ERROR_INVALID_HANDLE));
    // Empty keys survive a fresh read.
    ReopenFromCopy();
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Base\\Child\\Leaf", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ReadsAHandWrittenFile) {
    // The file is put in place before the first registry call of this test, so that call loads it.
    fs::create_directories(windir_ + "/registry");
    // The lines end in CRLF, and the comment and the malformed last line must not stop the values
    // around them from loading. After C++ escaping the file holds a\\b for Path, which reads as
    // a\b; the dword is hexadecimal, so 2A gives 42.
    WriteBytes(windir_ + "/registry/machine.reg",
               "; written by hand\r\n"
               "[Software\\Halvern\\Velim]\r\n"
               "@=sz:\"default\"\r\n"
               "\"Path\"=sz:\"a\\\\b\"\r\n"
               "\"N\"=dword:0000002A\r\n"
               "\"M\"=multi_sz:\"x\",\"y z\"\r\n"
               "\"H\"=hex(3):de,ad\r\n"
               "not a value line\r\n");
    std::string s;
    EXPECT_TRUE(RegGetString(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", "", s));
    EXPECT_EQ(s, "default");
    EXPECT_TRUE(RegGetString(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", "path", s));
    EXPECT_EQ(s, "a\\b");
    DWORD n = 0;
    EXPECT_TRUE(RegGetDword(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", "N", n));
    EXPECT_EQ(n, 42u);
    // Path exists but is a string, so the typed read fails instead of converting it.
    EXPECT_FALSE(RegGetDword(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", "Path", n));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim", 0, KEY_READ, &key), 0);
    BYTE buf[16];
    DWORD size = sizeof buf, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "M", nullptr, &type, buf, &size), 0);
    // "x" and NUL take 2 bytes, "y z" and NUL take 4, and the closing NUL makes 7.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), std::string("x\0y z\0\0", 7));
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(key, "H", nullptr, &type, buf, &size), 0);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "\xDE\xAD");
    RegCloseKey(key);
}

TEST_F(RegistryTest, WideFormsConvertNamesAndText) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Halvern\\Velim\\QEL\\ToolbarStates", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    // Data sizes are in bytes in the wide calls too: one 16-bit character and its terminator are
    // 4.
    ASSERT_EQ(RegSetValueExW(key, u"Debug Status", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"V"), 4), 0);
    const char16_t multi[] = u"\u00E9a\0b\0";
    ASSERT_EQ(RegSetValueExW(key, u"Caf\u00E9", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi), 0);
    DWORD seven = 7;
    ASSERT_EQ(RegSetValueExW(key, u"N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), 0);
    RegCloseKey(key);
    ReopenFromCopy();

    // The 8-bit forms see the same values as UTF-8.
    std::string s;
    EXPECT_TRUE(RegGetString(HKEY_CURRENT_USER, "Software\\Halvern\\Velim\\QEL\\ToolbarStates", "debug status", s));
    EXPECT_EQ(s, "V");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\halvern\\velim\\qel\\toolbarstates", 0, KEY_READ, &key), 0);
    BYTE buf[32];
    DWORD size = sizeof buf, type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "Caf\xC3\xA9", nullptr, &type, buf, &size), 0);
    // The wide list was 6 units, or 12 bytes. As UTF-8 the accented letter takes 2 bytes and the
    // other five units 1 each, giving 7.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), std::string("\xC3\xA9" "a\0b\0\0", 7));

    size = 3;
    EXPECT_EQ(RegQueryValueExW(key, u"Debug Status", nullptr, &type, buf, &size), LONG(ERROR_MORE_DATA));
    EXPECT_EQ(size, 4u);
    // The failed call left the needed 4 in size, so the same variable now describes an exact fit.
    ASSERT_EQ(RegQueryValueExW(key, u"Debug Status", nullptr, &type, buf, &size), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf), 2), std::u16string(u"V\0", 2));

    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[16];
        // The name size counts 16-bit characters and the data size counts bytes. Both are
        // overwritten by the call, so they start afresh on each pass.
        DWORD nameSize = 16, dataSize = sizeof buf;
        LONG r = RegEnumValueW(key, i, name, &nameSize, nullptr, &type, buf, &dataSize);
        if (r == LONG(ERROR_NO_MORE_ITEMS)) break;
        ASSERT_EQ(r, 0);
        names.emplace_back(name, nameSize);
        if (type == REG_MULTI_SZ) {
            // The list went to the file and back to 16-bit text without a change.
            EXPECT_EQ(std::memcmp(buf, multi, sizeof multi), 0);
        }
        if (type == REG_DWORD) {
            EXPECT_EQ(dataSize, 4u);
        }
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Debug Status", u"Caf\u00E9", u"N"}));
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Halvern", 0, KEY_READ, &key), 0);
    char16_t wide[8];
    DWORD subSize = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 0, wide, &subSize, nullptr, nullptr, nullptr, nullptr), LONG(ERROR_MORE_DATA));
    // "Velim" has 5 characters, so 4 is too small and 6, with the NUL, just fits.
    subSize = 6;
    EXPECT_EQ(RegEnumKeyExW(key, 0, wide, &subSize, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::u16string(wide, subSize), u"Velim");
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\halvern"), 0);
    EXPECT_TRUE(RegSubKeys(HKEY_CURRENT_USER, "Software").empty());
}

// Four processes add 20 values each to one key. If a writer saved its own view over another's,
// values would be missing from the final count.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4, kValues = 20;
    std::vector<qeltest::Child> children;
    for (int w = 0; w < kWriters; ++w) {
        qeltest::Child child(::fork());
        ASSERT_GE(child.pid(), 0);
        // The forked child leaves through _exit, so it runs no fixture teardown and reports no
        // test results of its own. Its exit code carries the outcome to the parent.
        if (child.pid() == 0) {
            bool ok = true;
            for (int v = 0; v < kValues; ++v)
                ok = RegSetDword(HKEY_LOCAL_MACHINE, "Shared", "w" + std::to_string(w) + "v" + std::to_string(v), 1) && ok;
            ::_exit(ok ? 0 : 1);
        }
        // Children are collected first and waited for later, so the writers can overlap.
        children.push_back(std::move(child));
    }
    for (qeltest::Child& child : children) EXPECT_EQ(child.ExitCode("a writer's end"), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, KEY_READ, &key), 0);
    DWORD count = 0;
    char name[16];
    // Counts by index until the first failure, resetting size each time; the longest name, such as
    // "w3v19", has 5 characters. The names are distinct, so 4 * 20 = 80 are expected.
    for (DWORD size = sizeof name; RegEnumValue(key, count, name, &size, nullptr, nullptr, nullptr, nullptr) == 0;
         size = sizeof name)
        ++count;
    EXPECT_EQ(count, DWORD(kWriters * kValues));
    RegCloseKey(key);
}
