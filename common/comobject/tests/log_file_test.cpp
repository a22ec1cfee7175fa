// The log client against a pipe server of the test's own, the log-name
// slots, and the error path of objects.
#include "comobject/log_file.h"
#include "comobject/object_errors.h"

#include "com/errorinfo.h"
#include "platform/debug.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/pipe.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class LogFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/qel-comobject-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("QEL_WINDIR", dir, 1);
    setenv("QEL_RUNDIR", dir, 1);
  }
  void SetUp() override {
    popups_.clear();
    plat::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
      popups_.push_back(caption + ": " + text);
      return IDOK;
    });
  }
  void TearDown() override { plat::SetMessageBoxHook({}); }

  // Serves the log pipe while 'run' writes; returns the lines that came.
  template <class Fn>
  std::vector<std::string> Served(Fn run) {
    HANDLE pipe = CreateNamedPipe("\\\\.\\pipe\\pymlog", PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                  1, 4096, 4096, 0, nullptr);
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    std::vector<std::string> lines;
    std::thread reader([&] {
      ConnectNamedPipe(pipe, nullptr);
      char16_t buf[2048];
      DWORD got = 0;
      while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got)
        lines.push_back(plat::U16ToUtf8(std::u16string(buf, got / 2)));
    });
    run();
    reader.join();
    CloseHandle(pipe);
    return lines;
  }

  std::vector<std::string> popups_;
};

TEST_F(LogFileTest, LinesGoOutWhenTheirLineFeedArrives) {
  std::string longText(1100, 'x');
  auto lines = Served([&] {
    CLogFile log;
    log.SetTimeStamp(false);
    log.SetName("P001T002 N[i03]");
    EXPECT_TRUE(log.Print("A\nB\nC"));
    EXPECT_TRUE(log.Print("D\n"));
    EXPECT_TRUE(log.Print("%s", longText.c_str()));
    EXPECT_TRUE(log.PrintEnabled("not at level 0\n"));
    log.SetEnabled();
    EXPECT_TRUE(log.PrintEnabled("enabled\n"));
    EXPECT_TRUE(log.PrintDetailed("not detailed\n"));
  });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "A");
  EXPECT_EQ(lines[1], "B");
  EXPECT_EQ(lines[2], "CD");
  EXPECT_EQ(lines[3], std::string(1024, 'x'));   // a full line goes whole, the rest is dropped
  EXPECT_EQ(lines[4], "enabled");
  EXPECT_TRUE(popups_.empty());
}

TEST_F(LogFileTest, PrefixAndForcedLevel) {
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "Yes"));
  auto lines = Served([&] {
    CLogFile log;
    log.SetName("P001T002 N[i03]");
    log.CheckForce();
    EXPECT_TRUE(log.PrintDetailed("forced\n"));
  });
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), std::string("hh:mm:ss.cc P001T002 N[i03] forced").size());
  EXPECT_EQ(lines[0].substr(11), " P001T002 N[i03] forced");
}

TEST_F(LogFileTest, AnUnregisteredServerIsReportedOncePerClient) {
  CLogFile log;
  log.SetTimeStamp(false);
  EXPECT_FALSE(log.Print("first\n"));
  EXPECT_FALSE(log.Print("second\n"));
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_NE(popups_[0].find("Log file error: "), std::string::npos);
  EXPECT_NE(popups_[0].find("CLogFile::StartServer - Log server is not registered."), std::string::npos);
}

TEST_F(LogFileTest, SlotsAreStablePerThreadAndDistinctAcrossThreads) {
  int mine = GetThreadLogSlot();
  EXPECT_NE(mine, 65535);
  EXPECT_EQ(GetThreadLogSlot(), mine);
  int other = -1;
  std::thread([&] { other = GetThreadLogSlot(); }).join();
  EXPECT_NE(other, mine);
  int a = 0, b = 0;
  EXPECT_NE(GetInstanceLogSlot(&a), GetInstanceLogSlot(&b));
  EXPECT_EQ(GetProcessLogSlot(), GetProcessLogSlot());
}

std::string code_name(int code) { return code == 20037 ? "CSE_TIMEOUT" : "CSE_" + std::to_string(code); }
constexpr IID kIid{0x11111111, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

TEST_F(LogFileTest, ObjectErrorsBecomeResultsWithErrorInfo) {
  CLogFile log;
  ObjectErrors errors(log, {&kIid, u"Test.Object", code_name, "Test Error Popup", "Test Object"});
  EXPECT_EQ(errors.ReportAndPopup(true), S_OK);
  errors.Set(20004, "first");
  errors.Set(20037, "waited %d s", 5);
  EXPECT_EQ(errors.ReportAndPopup(true), static_cast<HRESULT>(0x80044E45));
  EXPECT_EQ(errors.Pending(), 0);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_EQ(std::u16string(text), u"waited 5 s");
  SysFreeString(text);
  info->Release();
  ASSERT_FALSE(popups_.empty());
  EXPECT_NE(popups_.back().find("Error CSE_TIMEOUT (20037) waited 5 s"), std::string::npos);

  popups_.clear();
  errors.Set(20010, "quiet");
  EXPECT_EQ(errors.ReportAndPopup(false), static_cast<HRESULT>(0x80044E2A));
  EXPECT_TRUE(popups_.empty() || popups_.back().find("quiet") == std::string::npos);
}

TEST_F(LogFileTest, YesNoSettings) {
  CLogFile log;
  struct Case {
    const char* value;
    bool def;
    bool result;
  } cases[] = {{"Yes", false, true}, {"no", true, false}, {"Garbage", true, true}, {"Garbage", false, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "Flag", c.value));
    EXPECT_EQ(ReadIniYesNo(log, "Control", "Flag", c.def), c.result) << c.value;
  }
}

}  // namespace
