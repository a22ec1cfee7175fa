/*
 * Checks the settings functions, mostly against real files in a temporary directory made for each
 * test of the fixture. A test writes a file, loads it, compares what the getters answer, and reads
 * the file back through the ini functions to see what the setters wrote. The settings live once
 * per process and outlast a test: TearDown frees the texts, while numbers and booleans keep their
 * values until the next successful load replaces them.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace setting_row;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X, so this has to be an array that can be
    // changed.
    char tmpl[] = "/tmp/settings_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("QEL_WINDIR", (dir_ / "win").c_str(), 1);
    ::setenv("QEL_RUNDIR", (dir_ / "run").c_str(), 1);
    // Only the name is formed here. The file does not exist until Write, and the missing-file test
    // relies on that.
    file_ = (dir_ / "app.pym").string();
  }
  void TearDown() override {
    settings_free();
    fs::remove_all(dir_);
  }
  // Replaces the whole file; the temporary stream is closed at the end of the statement, so a load
  // that follows sees all the text.
  void Write(const std::string& text) { std::ofstream(file_) << text; }
  std::string Read() const {
    std::ifstream f(file_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool Load() {
    // Keeps only the messages of the latest load.
    messages_.clear();
    return settings_load(file_, [this](const std::string& m) { messages_.push_back(m); });
  }

  fs::path dir_;
  std::string file_;
  std::vector<std::string> messages_;
};

TEST(SettingsTable, RowsAndDefaults) {
  struct IntCase { int row; const char* section; const char* key; int def; };
  // Custom0 + 15 works because the sixteen colour rows follow each other in the list.
  for (const IntCase& c : {IntCase{Prio_ProcessClass, "Prio", "ProcessClass", 32},
                           IntCase{Colors_Custom0 + 15, "Colors", "Custom15", 16777215},
                           IntCase{Task_MaxStringLength, "Task", "MaxStringLength", 4095},
                           IntCase{KLC_StackDepth, "KLC", "StackDepth", 64},
                           IntCase{KLC_StackSize, "KLC", "StackSize", 163840},
                           IntCase{RLLParameters_MaxArgvLength, "RLLParameters", "MaxArgvLength", 128}}) {
    EXPECT_EQ(setting_find_int(c.section, c.key), c.row) << c.key;
    EXPECT_EQ(setting_default_int(c.row), c.def) << c.key;
  }
  // Fixed row numbers, because other programs that share the file know the keys by them: a row
  // inserted in the middle would shift the ones after it and fail here.
  EXPECT_EQ(Task_MaxStringLength, 48);
  EXPECT_EQ(IntCount, 66);
  EXPECT_EQ(BoolCount, 40);
  EXPECT_EQ(StrCount, 131);
  EXPECT_EQ(setting_find_bool("KLC", "GenerateLineMarks"), 35);
  EXPECT_TRUE(setting_default_bool(KLC_GenerateDebugSymbols));
  EXPECT_FALSE(setting_default_bool(Trace_Pcode));
  EXPECT_EQ(setting_find_string("KLC", "ListFileName"), 41);
  EXPECT_EQ(setting_find_string("IncludeFileDirs", "Dir32"), 129);
  EXPECT_EQ(setting_find_string("R4", "CallControl"), 130);
  EXPECT_EQ(setting_default_string(GUI_CtlPanelTitle), "QEL Control Panel - %drive%%path%%name%%ext%");
  EXPECT_EQ(setting_default_string(Log_Dir), ".\\");
  EXPECT_EQ(setting_find_int("Task", "NoSuchKey"), -1);
  EXPECT_EQ(setting_find_int("KLC", "GenerateLineMarks"), -1);  // a boolean row
  EXPECT_EQ(setting_default_int(-1), 0);
  // A count is the first row number past the end, so it must be treated as unknown.
  EXPECT_EQ(setting_default_string(StrCount), "");

  int n = 0;
  SettingInfo<int> i{};
  SettingInfo<bool> b{};
  SettingInfo<std::string> s{};
  // One call resets the cursors of all three types, so the loops below need no further rewind.
  setting_rewind();
  while (setting_next_int(i)) EXPECT_EQ(i.row, n++);
  EXPECT_EQ(n, 66);
  // The call that returned false left 'i' alone, so it still names the last row.
  EXPECT_EQ(i.key, "MaxArgvLength");
  for (n = 0; setting_next_bool(b); ++n) {}
  EXPECT_EQ(n, 40);
  for (n = 0; setting_next_string(s); ++n) {}
  EXPECT_EQ(n, 131);
  EXPECT_EQ(s.section, "R4");
}

TEST_F(SettingsTest, LoadReadsValuesWithDefaultsForMissingKeys) {
  // Mixes the forms a file may have: names in another letter case, blanks before a number, letters
  // after one, a word for a number, a negative number and an empty value.
  Write("[task]\nmaxstringlength=2000\n[KLC]\nGenerateDebugSymbols=0\nStackDepth=  12x\n"
        "[RLLs]\nrll1=plug.so\n[GUI]\nAboutBoxText=Hello world\nStopIfNoTasks=2\n"
        "[Log]\nMaxSizeKb=abc\n[DBF]\nMaxBases=-5\n[Glb]\nCount=\n");
  ASSERT_TRUE(Load()) << (messages_.empty() ? "" : messages_[0]);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(settings_file_name(), file_);
  EXPECT_EQ(setting_int(Task_MaxStringLength), 2000);
  EXPECT_EQ(setting_int(KLC_StackDepth), 12);        // digits up to the first other character
  EXPECT_EQ(setting_int(Log_MaxSizeKb), 0);          // no digits at all
  EXPECT_EQ(setting_int(DBF_MaxBases), -5);
  EXPECT_EQ(setting_int(Glb_Count), 1024);           // empty value: the default
  EXPECT_EQ(setting_int(KLC_StackSize), 163840);     // missing key: the default
  EXPECT_FALSE(setting_bool(KLC_GenerateDebugSymbols));
  EXPECT_TRUE(setting_bool(GUI_StopIfNoTasks));      // nonzero is on
  EXPECT_TRUE(setting_bool(KLC_GenerateLineMarks));
  EXPECT_EQ(setting_string(RLLs_RLL1), "plug.so");
  EXPECT_EQ(setting_string(RLLs_RLL1 + 1), "");
  EXPECT_EQ(setting_string(GUI_AboutBoxText), "Hello world");
  EXPECT_EQ(setting_string(PymBox_Title), "QEL Display");
  EXPECT_EQ(setting_string_w(GUI_AboutBoxText), u"Hello world");

  // Freeing drops the loaded text, so AboutBoxText shows its empty default again, while Title
  // never had a text of its own and does not change.
  settings_free();
  EXPECT_EQ(setting_string(GUI_AboutBoxText), "");
  EXPECT_EQ(setting_string(PymBox_Title), "QEL Display");
}

TEST_F(SettingsTest, LongTextIsCutTo511Characters) {
  Write("[Consts]\nConst1=" + std::string(600, 'x') + "\n");
  ASSERT_TRUE(Load());
  // 600 characters do not fit the reading buffer of 511 and a terminator, and the rest is dropped
  // without making the load fail.
  EXPECT_EQ(setting_string(Consts_Const1), std::string(511, 'x'));
}

TEST_F(SettingsTest, MissingFileFails) {
  EXPECT_FALSE(Load());
  ASSERT_EQ(messages_.size(), 1u);
  // 0x2 is ENOENT, as stat() reports it for a missing file.
  EXPECT_EQ(messages_[0], file_ + " not found (GetLastError=0x2)");
  messages_.clear();
  EXPECT_FALSE(settings_load("", [this](const std::string& m) { messages_.push_back(m); }));
  // Two messages: one for the path that could not be formed and one for the file not found.
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0].rfind("GetFullPathName()", 0), 0u);
}

// A settings file as the workbench writes it (UTF-16 with its mark, CR LF),
// read twice without freeing in between, then a missing file.
TEST_F(SettingsTest, WorkbenchSettingsFileAndRepeatedLoads) {
  std::u16string text = u"[GUI]\r\nShowCtlPanel=0\r\nEnableDialogs=yes\r\n[Log]\r\nUnicode=0\r\n"
                        u"[RLLs]\r\nRLL1=dbplug.dll\r\n[FunFileDirs]\r\nDir1=.\\\r\n";
  std::string bytes = "\xFF\xFE";
  // Appends the low byte first, in line with the FF FE mark: '[' becomes 5B 00.
  for (char16_t c : text) bytes.append(1, static_cast<char>(c & 0xFF)).append(1, static_cast<char>(c >> 8));
  Write(bytes);
  ASSERT_TRUE(Load());
  EXPECT_FALSE(setting_bool(GUI_ShowCtlPanel));
  EXPECT_FALSE(setting_bool(GUI_EnableDialogs));  // not a number: 0
  EXPECT_FALSE(setting_bool(Log_Unicode));
  EXPECT_EQ(setting_string(RLLs_RLL1), "dbplug.dll");
  EXPECT_EQ(setting_string(FunFileDirs_Dir1), ".\\");
  // This file is plain text and has no ShowCtlPanel, so that row must go back from the 0 of the
  // first file to its default, which is on.
  Write("[RLLs]\nRLL1=other.dll\n");
  ASSERT_TRUE(Load());  // the earlier texts are replaced, not leaked
  EXPECT_EQ(setting_string(RLLs_RLL1), "other.dll");
  EXPECT_TRUE(setting_bool(GUI_ShowCtlPanel));
  fs::remove(file_);
  EXPECT_FALSE(Load());
  EXPECT_EQ(setting_string(RLLs_RLL1), "other.dll");  // a failed load changes no row
}

// The setters go on writing the file last read, and the missing one is not
// created by them.
TEST_F(SettingsTest, FailedLoadKeepsTheFileTheSettersWrite) {
  Write("[Task]\nMaxCount=10\n");
  ASSERT_TRUE(Load());
  std::string missing = file_ + ".missing";
  // Fails after a good load, so there is a file for the setters to go on using.
  EXPECT_FALSE(settings_load(missing, [](const std::string&) {}));
  EXPECT_EQ(settings_file_name(), file_);
  EXPECT_TRUE(setting_set_int(Task_MaxCount, 12));
  EXPECT_FALSE(fs::exists(missing));
  // Loading again takes the 12 from the disk, which proves that the setter wrote to the first file
  // and not only to memory.
  ASSERT_TRUE(Load());
  EXPECT_EQ(setting_int(Task_MaxCount), 12);
}

// The engine's reporter asks the settings whether dialogs are enabled.
TEST_F(SettingsTest, ReporterMayReadSettings) {
  // Starts as false, so true at the end shows that the reporter ran and got an answer. If it were
  // called under the settings lock, setting_bool would lock the same mutex a second time.
  bool dialogs = false;
  EXPECT_FALSE(settings_load(file_, [&](const std::string&) {
    dialogs = setting_bool(GUI_EnableDialogs);
  }));
  EXPECT_TRUE(dialogs);
}

TEST_F(SettingsTest, SettersWriteTheFileAtOnce) {
  Write("[Task]\nMaxCount=10\n");
  ASSERT_TRUE(Load());
  EXPECT_TRUE(setting_set_int(Task_MaxCount, 77));
  EXPECT_TRUE(setting_set_bool(Trace_Pcode, true));
  EXPECT_TRUE(setting_set_string(KLC_ListFileName, "out.lst"));
  EXPECT_EQ(setting_int(Task_MaxCount), 77);
  EXPECT_TRUE(setting_bool(Trace_Pcode));
  EXPECT_EQ(setting_string(KLC_ListFileName), "out.lst");
  // Reads the file directly, past the table, to tell a written value from one that is only in
  // memory.
  EXPECT_EQ(GetPrivateProfileInt("Task", "MaxCount", 0, file_.c_str()), 77u);
  EXPECT_EQ(plat::IniGet(file_, "Trace", "Pcode"), "1");
  EXPECT_EQ(plat::IniGet(file_, "KLC", "ListFileName"), "out.lst");

  // Setting the value a text already has writes nothing.
  ASSERT_TRUE(plat::IniSet(file_, "KLC", "ListFileName", "changed.lst"));
  // The table still holds "out.lst", so the setter returns early and the text put into the file by
  // other means stays.
  EXPECT_TRUE(setting_set_string(KLC_ListFileName, "out.lst"));
  EXPECT_EQ(plat::IniGet(file_, "KLC", "ListFileName"), "changed.lst");

  // A text the file cannot hold is refused by the write.
  EXPECT_FALSE(setting_set_string(KLC_ListFileName, "two\nlines"));
  // IntCount is one past the last row and -1 is what a failed lookup returns; both are refused
  // before anything is stored or written.
  EXPECT_FALSE(setting_set_int(IntCount, 1));
  EXPECT_FALSE(setting_set_bool(-1, true));

  ASSERT_TRUE(Load());  // the file now holds what the setters wrote
  EXPECT_EQ(setting_int(Task_MaxCount), 77);
  EXPECT_TRUE(setting_bool(Trace_Pcode));
}

TEST_F(SettingsTest, KeysInsideAndOutsideTheTable) {
  Write("[MyPlugin]\nLevel=7\nName=alpha\nOn=3\n");
  ASSERT_TRUE(Load());
  // The file has no Task section, so this is the table's default, found although the letter case
  // differs.
  EXPECT_EQ(settings_get_int("task", "MAXSTRINGLENGTH"), 4095);
  EXPECT_TRUE(settings_set_int("TASK", "maxstringlength", 300));
  // Setting by name changes the same row that the enum reads.
  EXPECT_EQ(setting_int(Task_MaxStringLength), 300);
  EXPECT_EQ(settings_get_int("MyPlugin", "Level"), 7);
  EXPECT_EQ(settings_get_int("MyPlugin", "Absent"), 0);
  EXPECT_TRUE(settings_get_bool("MyPlugin", "On"));
  EXPECT_EQ(settings_get_string("MyPlugin", "Name"), u"alpha");
  EXPECT_EQ(settings_get_string("MyPlugin", "Absent"), u"");
  EXPECT_TRUE(settings_set_int("MyPlugin", "Level", 9));
  EXPECT_TRUE(settings_set_bool("MyPlugin", "On", false));
  EXPECT_TRUE(settings_set_string("MyPlugin", "Name", "beta"));
  EXPECT_EQ(plat::IniGet(file_, "MyPlugin", "Level"), "9");
  EXPECT_EQ(plat::IniGet(file_, "MyPlugin", "On"), "0");
  // Keys outside the table are not kept in memory, so this reads the new text from the file.
  EXPECT_EQ(settings_get_string("MyPlugin", "Name"), u"beta");
  EXPECT_EQ(setting_find_int("MyPlugin", "Level"), -1);  // the table is not extended
  // With no row there is no default, and the answers are 0, false and an empty text, although the
  // file has this key.
  EXPECT_EQ(settings_default_int("MyPlugin", "Level"), 0);
  EXPECT_FALSE(settings_default_bool("MyPlugin", "On"));
  EXPECT_EQ(settings_default_string("MyPlugin", "Name"), "");
  EXPECT_EQ(settings_default_int("Task", "MaxStringLength"), 4095);
  EXPECT_EQ(settings_default_string("pymbox", "font"), "Terminal");
}

TEST_F(SettingsTest, TextsHandedOutStayValidWhileOthersSet) {
  Write("[GUI]\nAboutBoxText=first\n");
  ASSERT_TRUE(Load());
  // Points straight at the loaded text, which the first setter below replaces.
  const char16_t* before = setting_string_ref(GUI_AboutBoxText);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) {
        // The numbers never repeat: thread 0 uses 0 to 24 and thread 3 uses 300 to 324. So each of
        // the 100 calls is a real change that retires the text before it.
        setting_set_string(GUI_AboutBoxText, "value " + std::to_string(t * 100 + i));
        std::u16string v = setting_string_w(GUI_AboutBoxText);
        // Another thread may have set its own text in between, so only the common beginning can be
        // checked, which shows that the text is whole.
        EXPECT_EQ(v.rfind(u"value ", 0), 0u);
        // Brings in a row of another type, which shares the lock and the file with the text row.
        setting_set_int(Msg_MaxCount, i);
      }
    });
  // All setters must be done before the text in memory is compared with the file.
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::u16string(before), u"first");  // still readable after 100 replacements
  // The row changes and the file is written under one lock, so the last text stored is also the
  // last one written, whichever thread came last.
  EXPECT_EQ(plat::Utf8ToU16(plat::IniGet(file_, "GUI", "AboutBoxText")),
            setting_string_w(GUI_AboutBoxText));
}

}  // namespace
