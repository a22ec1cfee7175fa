// The [Control] values as the server reads them.
#include "log_settings.h"
#include "log_test_support.h"
#include "server_log_file.h"

namespace {

TEST(LogSettingsParse, TruthAndLeadingDigits) {
  // Only the words yes and true count, in any mix of letter case. "Y", "1" and empty text read as
  // false.
  struct Truth {
    const char* text;
    bool value;
  } truths[] = {{"YES", true}, {"yes", true}, {"True", true}, {"tRUE", true},
                {"Y", false},  {"1", false},  {"No", false},  {"", false}};
  for (const auto& t : truths) EXPECT_EQ(ParseTruth(t.text), t.value) << t.text;
  // Leading blanks are skipped and reading stops at the first character that is no digit, so "
  // 42abc" gives 42. Text with no number at its start gives 0.
  struct Number {
    const char* text;
    std::int32_t value;
  } numbers[] = {{"2000", 2000}, {"  42abc", 42}, {"-5", -5}, {"abc", 0}, {"", 0}};
  for (const auto& n : numbers) EXPECT_EQ(ParseLeadingInt(n.text), n.value) << n.text;
}

class LogSettingsTest : public LogDirTest {};

TEST_F(LogSettingsTest, DefaultsAndGivenValues) {
  LogSettings s = LogSettings::Read();
  EXPECT_EQ(s.logDir, logDir_);
  EXPECT_FALSE(s.logForce);
  EXPECT_TRUE(s.logStartup);
  EXPECT_FALSE(s.logFileAppend);
  EXPECT_TRUE(s.logUnicode);
  EXPECT_TRUE(s.errorPopup);
  EXPECT_EQ(s.maxLogFileSize, 25000000);
  Set("LogUnicode", "no");
  Set("LogFileAppend", "TRUE");
  // "none" has no digits, so the limit becomes 0; 25000000 holds while the key is absent.
  Set("MaxLogFileSize", "none");
  s = LogSettings::Read();
  EXPECT_FALSE(s.logUnicode);
  EXPECT_TRUE(s.logFileAppend);
  EXPECT_EQ(s.maxLogFileSize, 0);
}

TEST_F(LogSettingsTest, LogDirIsAFolderHere) {
  std::string windir = root_ + "/win";
  // The drive is dropped and backslashes turn into slashes.
  EXPECT_EQ(ResolveLogDir("C:\\WYX"), windir + "/WYX");
  EXPECT_EQ(ResolveLogDir("logs\\today"), windir + "/logs/today");
  // An absolute path stays as given, even its last slash.
  EXPECT_EQ(ResolveLogDir("/var/tmp/x/"), "/var/tmp/x/");
}

}  // namespace
