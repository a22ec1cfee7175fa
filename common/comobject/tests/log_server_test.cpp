// The log client against the stand-in log server: lines as the server
// receives them, the prefix, the forced level, the save command, non-ASCII
// text and a full slot table.
#include "comobject/log_file.h"
#include "fake_log_server.h"

#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/sync.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

class LogServerTest : public ::testing::Test {
 protected:
  // One server for the suite: the module's pipe handle stays open while any
  // client of the process holds it.
  static void SetUpTestSuite() {
    char dir[] = "/tmp/qel-comobject-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("QEL_WINDIR", dir, 1);
    setenv("QEL_RUNDIR", dir, 1);
    server_ = new FakeLogServer("refused");
    ASSERT_TRUE(server_->Ready());
  }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    plat::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
      popups_.push_back(caption + ": " + text);
      return IDOK;
    });
  }
  void TearDown() override {
    plat::SetMessageBoxHook({});
    EXPECT_TRUE(popups_.empty()) << popups_.front();
  }

  // The lines received after 'from' up to the marker line, which 'log' sends last.
  static std::vector<std::string> Until(CLogFile& log, std::size_t from, const std::string& marker) {
    EXPECT_TRUE(log.Print("%s\n", marker.c_str()));
    EXPECT_TRUE(server_->WaitFor(marker, from));
    std::vector<std::string> all = server_->Lines();
    std::vector<std::string> got(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    if (!got.empty()) got.pop_back();
    return got;
  }

  static FakeLogServer* server_;
  std::vector<std::string> popups_;
};

FakeLogServer* LogServerTest::server_ = nullptr;

TEST_F(LogServerTest, LinesGoOutWhenTheirLineFeedArrives) {
  CLogFile log;
  log.SetTimeStamp(false);
  log.SetName("P001T002 N[i03]");
  std::size_t from = server_->Lines().size();
  EXPECT_TRUE(log.Print("A\nB\nC"));
  EXPECT_TRUE(log.Print("D\n"));
  EXPECT_TRUE(log.Print("%s", std::string(1100, 'x').c_str()));
  EXPECT_TRUE(log.Print("%s\nE\n", std::string(3000, 'y').c_str()));
  EXPECT_TRUE(log.PrintEnabled("not at level 0\n"));
  log.SetEnabled();
  EXPECT_TRUE(log.PrintEnabled("enabled\n"));
  EXPECT_TRUE(log.PrintDetailed("not detailed\n"));
  std::vector<std::string> expected = {"A", "B", "CD", std::string(1100, 'x') + std::string(3000, 'y'), "E", "enabled"};
  EXPECT_EQ(Until(log, from, "end of lines"), expected);
}

// A line longer than one pipe message (32,768 bytes) goes out in pieces of
// that size: every character arrives, and the next line is a line of its own.
TEST_F(LogServerTest, ALineLongerThanAMessageLosesNothing) {
  CLogFile log;
  log.SetTimeStamp(false);
  std::size_t from = server_->Lines().size();
  const std::string text(40000, 'z');
  EXPECT_TRUE(log.Print("%s\nnext\n", text.c_str()));
  std::vector<std::string> got = Until(log, from, "end of lines");
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.back(), "next");
  std::string joined;
  for (std::size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_LE(got[i].size() * 2, 32768u) << "piece " << i;
    joined += got[i];
  }
  EXPECT_EQ(joined, text);
}

TEST_F(LogServerTest, EachLineCarriesTheTimeAndTheName) {
  CLogFile log;
  log.SetName("P001T001 V[i00]");
  std::size_t from = server_->Lines().size();
  EXPECT_TRUE(log.Print("Voice Object loaded\n"));
  std::vector<std::string> got = Until(log, from, "marker");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::regex_match(got[0], std::regex(R"([0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9]{2} P001T001 V\[i00\] Voice Object loaded)")))
      << got[0];
}

TEST_F(LogServerTest, LogForceRaisesTheLevelUntilItIsGone) {
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "Yes"));
  CLogFile log;
  log.SetTimeStamp(false);
  std::size_t from = server_->Lines().size();
  EXPECT_TRUE(log.PrintDetailed("forced\n"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  // The setting is read again on every hundredth check.
  for (int i = 0; i < 100; ++i) log.CheckForce();
  EXPECT_TRUE(log.PrintDetailed("level 0 again\n"));
  EXPECT_EQ(Until(log, from, "end"), std::vector<std::string>{"forced"});
}

TEST_F(LogServerTest, SaveLogFileSendsTheCommandAndGivesTheAnswer) {
  CLogFile log;
  ASSERT_TRUE(log.Print("a line first\n"));
  EXPECT_TRUE(log.SaveLogFile("/tmp/kept.log", false));
  EXPECT_TRUE(server_->WaitFor("SLN /tmp/kept.log"));
  EXPECT_TRUE(log.SaveLogFile("/tmp/again.log", true));
  EXPECT_TRUE(server_->WaitFor("SLO /tmp/again.log"));
  EXPECT_FALSE(log.SaveLogFile("/tmp/refused.log", false));
}

// Texts are UTF-8 as the objects hold them; the server gets them as written.
TEST_F(LogServerTest, NonAsciiTextReachesTheLogAsWritten) {
  CLogFile log;
  log.SetTimeStamp(false);
  std::size_t from = server_->Lines().size();
  EXPECT_TRUE(log.Print("caf\u00e9 %s\n", "na\u00efve"));
  EXPECT_EQ(Until(log, from, "end"), std::vector<std::string>{"caf\u00e9 na\u00efve"});
  EXPECT_TRUE(log.SaveLogFile("/tmp/caf\u00e9.log", false));
  EXPECT_TRUE(server_->WaitFor("SLN /tmp/caf\u00e9.log"));
}

// A full slot table gives 65535 and says so in the module's log.
TEST_F(LogServerTest, AFullInstanceTableIsReported) {
  int first = 0;
  ASSERT_NE(GetInstanceLogSlot(&first), 65535);
  bool created = true;
  auto* entries = static_cast<std::uint32_t*>(MapSharedMemory("WYX Log Instance Memory", 999 * 4, &created));
  ASSERT_NE(entries, nullptr);
  EXPECT_FALSE(created);
  std::vector<std::uint32_t> before(entries, entries + 999);
  for (int i = 0; i < 999; ++i)
    if (entries[i] == 0) entries[i] = 0xFFFF0000u + static_cast<std::uint32_t>(i);
  std::size_t from = server_->Lines().size();
  int other = 0;
  EXPECT_EQ(GetInstanceLogSlot(&other), 65535);
  EXPECT_TRUE(server_->WaitFor("Internal error.  Instance table is full.", from));
  std::copy(before.begin(), before.end(), entries);
  UnmapSharedMemory(entries, 999 * 4);
}

}  // namespace
