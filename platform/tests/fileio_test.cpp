// CreateFile/ReadFile/WriteFile on plain files: dispositions, case-insensitive
// names, the end of a file.
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/sync.h"
#include "temp_windir.h"

#include <string>

namespace {

// The temporary Windows directory comes from the base fixture, so every file here lives under
// windir_.
class FileIoTest : public TempWindirTest {
 protected:
  // Joins the name with a backslash, while the checks on disk use a slash, so the call also has to
  // take Windows separators. The caller closes the handle.
  HANDLE Open(const std::string& name, DWORD access, DWORD disposition) {
    return CreateFile((windir_ + "\\" + name).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  }
};

TEST_F(FileIoTest, DispositionsFollowWindows) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;   // after the call
    const char* after;   // the file's bytes afterwards ("-" for no file)
  };
  // Both ALWAYS dispositions succeed on an existing file and still leave ERROR_ALREADY_EXISTS, so
  // the last error alone does not mean failure.
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new name for each row keeps a file left by one row from deciding the next.
    std::string name = "f" + std::to_string(n++) + ".dat";
    if (c.exists) WriteBytes(windir_ + "/" + name, "old");
    HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << name;
    // Read before CloseHandle, which could change it. The third row expects ERROR_SUCCESS right
    // after a row that ended in ERROR_FILE_EXISTS, so a successful open must reset the error.
    EXPECT_EQ(GetLastError(), c.error) << name;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    bool present = std::filesystem::exists(windir_ + "/" + name);
    EXPECT_EQ(present ? ReadBytes(windir_ + "/" + name) : "-", c.after) << name;
  }
}

TEST_F(FileIoTest, ReadsWhatWasWrittenUpToTheEnd) {
  HANDLE w = Open("Data.TXT", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(w, "hello file", 10, &put, nullptr));
  EXPECT_EQ(put, 10u);
  EXPECT_TRUE(FlushFileBuffers(w));
  CloseHandle(w);

  HANDLE r = Open("data.txt", GENERIC_READ, OPEN_EXISTING);   // found whatever the case
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  char buf[32];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(r, buf, 6, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "hello ");
  // Asks for 32 bytes with 4 left: a short read succeeds and only the count tells.
  ASSERT_TRUE(ReadFile(r, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "file");
  EXPECT_TRUE(ReadFile(r, buf, sizeof buf, &got, nullptr));   // the end is a read of 0 bytes
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(WriteFile(r, "x", 1, &put, nullptr));   // opened for reading only
  CloseHandle(r);
  // The handle value is stale now and must be refused.
  EXPECT_FALSE(ReadFile(r, buf, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
