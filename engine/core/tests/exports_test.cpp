// Settings functions the engine exports for plug-ins.
#include <gtest/gtest.h>

#include "engine/task.h"
#include "engine_fixture.h"

extern "C" {
// These declarations are written by hand and must match the engine's definitions. With C linkage
// the names carry no parameter types, so the linker would not notice a difference.
int MaxStringLength();
int GetPymFileInt(const char16_t* section, const char16_t* key);
bool SetPymFileInt(const char16_t* section, const char16_t* key, int value);
bool GetPymFileBool(const char16_t* section, const char16_t* key);
const char16_t* GetPymFileString(const char16_t* section, const char16_t* key);
bool SetPymFileString(const char16_t* section, const char16_t* key, const char16_t* text);
int GetDefaultPymFileInt(const char16_t* section, const char16_t* key);
const char16_t* GetDefaultPymFileString(const char16_t* section, const char16_t* key);
}

TEST(SettingsExports, TableKeysAndOtherKeys) {
  RunDir d;
  start_engine_in_process(d, "[Task]\nMaxStringLength=50\nMaxCount=3\n[Plug]\nCount=7\nName=abc\n[GUI]\nStopIfNoTasks=0\n");
  EXPECT_EQ(MaxStringLength(), 127);   // clamped to 127 ... 65535
  EXPECT_EQ(GetPymFileInt(u"Task", u"MaxCount"), 3);
  EXPECT_EQ(GetPymFileInt(u"Plug", u"Count"), 7);      // outside the table: read from the file
  EXPECT_EQ(GetPymFileInt(u"Plug", u"Absent"), 0);
  // The file's GUI section does not set ShowCtlPanel, so true is the table's own default.
  EXPECT_TRUE(GetPymFileBool(u"GUI", u"ShowCtlPanel"));
  // The default functions pass over the file: MaxCount=3 is set there, yet 1024 comes back. Keys
  // outside the table have no default and give 0 or an empty text, even though the file holds
  // Count=7 and Name=abc.
  EXPECT_EQ(GetDefaultPymFileInt(u"Task", u"MaxCount"), 1024);
  EXPECT_EQ(GetDefaultPymFileInt(u"Plug", u"Count"), 0);
  EXPECT_EQ(std::u16string(GetDefaultPymFileString(u"Plug", u"Name")), u"");
  EXPECT_EQ(std::u16string(GetDefaultPymFileString(u"PymBox", u"Title")), u"QEL Display");

  char16_t* other = const_cast<char16_t*>(GetPymFileString(u"Plug", u"Name"));
  EXPECT_EQ(std::u16string(other), u"abc");
  free(other);   // a key outside the table gives a copy the caller frees
  // Title is in the table, so its text is not freed here, unlike the copy above.
  EXPECT_EQ(std::u16string(GetPymFileString(u"PymBox", u"Title")), u"QEL Display");

  EXPECT_TRUE(SetPymFileInt(u"Plug", u"Count", 9));
  EXPECT_TRUE(SetPymFileString(u"Log", u"Dir", u"logs"));
  // Both setters write through to app.pym at once: the file is read back while the engine is still
  // up, and already holds the new values.
  std::string file = d.read("app.pym");
  EXPECT_NE(file.find("Count=9"), std::string::npos) << file;
  EXPECT_NE(file.find("Dir=logs"), std::string::npos) << file;
  EXPECT_EQ(std::u16string(GetPymFileString(u"Log", u"Dir")), u"logs");
}
