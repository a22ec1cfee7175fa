// The log client without a log server, the log-name slots, and the error
// path of objects.
#include "comobject/log_file.h"
#include "comobject/log_server.h"
#include "comobject/object_errors.h"

#include "com/errorinfo.h"
#include "platform/debug.h"
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the tests a new directory for settings and pipe, with no log server started in it, and
// collects message boxes so that a test can count them.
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

  std::vector<std::string> popups_;
};

TEST_F(LogFileTest, AnUnregisteredServerIsReportedOncePerClient) {
  CLogFile log;
  log.SetTimeStamp(false);
  EXPECT_FALSE(log.Print("first\n"));
  EXPECT_FALSE(log.Print("second\n"));
  EXPECT_FALSE(log.SaveLogFile("saved.log", false));
  // Two prints and a save have failed by now, but only the first failure brought up a box.
  ASSERT_EQ(popups_.size(), 1u);
  EXPECT_NE(popups_[0].find("Log file error: "), std::string::npos);
  EXPECT_NE(popups_[0].find("CLogFile::StartServer - Log server is not registered."), std::string::npos);
}

// Without a registration the client starts the logsvc of the installation
// it was loaded from: beside a program in bin/, or above a library in lib/qel/.
TEST(InstalledLogServer, IsTheLogServerInTheModulesInstallation) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/qel-logsvc-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  for (const char* folder : {"/bin", "/lib/qel", "/bare/bin"}) fs::create_directories(root + folder);
  std::ofstream(root + "/bin/logsvc") << "#!/bin/sh\n";
  // A file made by ofstream has no execute permission, so it is added here; the copy in bare/bin
  // goes without, to show that a file which cannot be run is not chosen.
  fs::permissions(root + "/bin/logsvc", fs::perms::owner_all);
  std::ofstream(root + "/bare/bin/logsvc") << "not a program";
  const struct {
    std::string module, server;
  } cases[] = {
      {root + "/bin/phonesim", root + "/bin/logsvc"},
      {root + "/lib/qel/libsimback.so", root + "/bin/logsvc"},
      {root + "/tests/comobject_tests", ""},
      {root + "/lib/libsimback.so", ""},
      {root + "/bare/bin/phonesim", ""},   // not executable
  };
  // For example, lib/qel/libsimback.so leads two folders up and into bin/logsvc, while the same
  // library directly in lib/ gives an empty answer.
  for (const auto& c : cases) EXPECT_EQ(comobj::InstalledLogServer(c.module), c.server) << c.module;
  fs::remove_all(root);
}

TEST_F(LogFileTest, SlotsAreStablePerThreadAndDistinctAcrossThreads) {
  int mine = GetThreadLogSlot();
  EXPECT_NE(mine, 65535);
  EXPECT_EQ(GetThreadLogSlot(), mine);
  int other = -1;
  // The thread is joined before 'other' is read. This thread still has its own slot meanwhile, so
  // the two must differ.
  std::thread([&] { other = GetThreadLogSlot(); }).join();
  EXPECT_NE(other, mine);
  // The addresses of two live variables stand for two instances.
  int a = 0, b = 0;
  EXPECT_NE(GetInstanceLogSlot(&a), GetInstanceLogSlot(&b));
  EXPECT_EQ(GetProcessLogSlot(), GetProcessLogSlot());
}

constexpr IID kIid{0x11111111, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
const char* NoTypeInfo() { return ""; }
const ObjectIdentity kLogIdentity{'T', "TestObj", "Test Object", "CTestObj", "Test v1", "TestWindowClass",
                               "TestWindow", "Test Error Popup", "Test Object", ",", u"Test.Object", &kIid,
                               "ITestObj", &NoTypeInfo};

// A shortened set of codes with its own numbers: the timeout is 20037 here but 20012 in the probe
// object, so the tests show that the number comes from the object's table. Busy is left out on
// purpose for the lookup that fails.
com::TypeEnum Codes() {
  com::TypeEnum e;
  e.name = "CSERR";
  e.values = {{"CSE_NOERR", 0}, {"CSE_ORVEL", 20004}, {"CSE_HANGUP", 20010}, {"CSE_TIMEOUT", 20037}};
  return e;
}

TEST_F(LogFileTest, ObjectErrorsBecomeResultsWithErrorInfo) {
  CLogFile log;
  log.SetName("P001T001 T[i00]");
  com::TypeEnum codes = Codes();
  CseTable table(&codes);
  ObjectErrors errors(log, kLogIdentity, table);
  // With no error set there is nothing to report, and the result is success.
  EXPECT_EQ(errors.ReportErrorInfoAndPopup(true), S_OK);
  errors.Set(Cse::Orvel, "first");
  // The later error replaces the first one, and its text is formatted like printf.
  errors.Set(Cse::Timeout, "waited %d s", 5);
  // 20037 is 0x4E45, placed in the low half of 0x80040000. Reporting also clears the error, as the
  // next check shows.
  EXPECT_EQ(errors.ReportErrorInfoAndPopup(true), static_cast<HRESULT>(0x80044E45));
  EXPECT_EQ(errors.Pending(), 0);
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over a reference and GetDescription a string, so both have to be released
  // here.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_EQ(std::u16string(text), u"waited 5 s");
  SysFreeString(text);
  info->Release();
  ASSERT_FALSE(popups_.empty());
  EXPECT_EQ(popups_.back().substr(0, popups_.back().find('\n')), "Test Error Popup: Test Object");
  EXPECT_NE(popups_.back().find("P001T001 T[i00] Error CSE_TIMEOUT (20037) waited 5 s \n\nThis is an Error Popup."),
            std::string::npos);

  // A hang-up never pops up, whatever the switch says.
  popups_.clear();
  errors.Set(Cse::Hangup, "quiet");
  EXPECT_EQ(errors.ReportErrorInfoAndPopup(true), static_cast<HRESULT>(0x80044E2A));
  EXPECT_TRUE(popups_.empty());
}

TEST_F(LogFileTest, CodesHaveTheObjectsNames) {
  com::TypeEnum codes = Codes();
  CseTable table(&codes);
  EXPECT_EQ(table.CseName(20037), "CSE_TIMEOUT");
  // A number without a name in the table gets one made from its digits.
  EXPECT_EQ(table.CseName(20099), "CSE_20099");
  EXPECT_EQ(table.Code(Cse::Timeout), 20037);
  // A code the object does not define gives -1.
  EXPECT_EQ(table.Code(Cse::Busy), -1);
}

TEST_F(LogFileTest, YesNoSettings) {
  CLogFile log;
  struct Case {
    const char* value;
    bool def;
    bool result;
  } cases[] = {{"Yes", false, true}, {"no", true, false}, {"Garbage", true, true}, {"Garbage", false, false}};
  // "Yes" and "no" are paired with the opposite default, so a pass shows that the setting was
  // read; an unknown word is tried with both defaults and gives back each.
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "Flag", c.value));
    EXPECT_EQ(ReadIniYesNo(log, "Control", "Flag", c.def), c.result) << c.value;
  }
}

}  // namespace
