// The log client whose server went away: a line that cannot be written is
// a failed print, reported once.
#include "comobject/log_file.h"
#include "fake_log_server.h"

#include "platform/debug.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

TEST(LogPipeFailure, APrintAfterTheServerWentAwayFails) {
  char dir[] = "/tmp/qel-comobject-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("QEL_WINDIR", dir, 1);
  setenv("QEL_RUNDIR", dir, 1);
  std::vector<std::string> popups;
  plat::SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT) {
    popups.push_back(caption + ": " + text);
    return IDOK;
  });
  // Made with new so that the server can be ended in the middle of the test while the client lives
  // on.
  auto* server = new FakeLogServer;
  ASSERT_TRUE(server->Ready());
  CLogFile log;
  ASSERT_TRUE(log.Print("while the server runs\n"));
  // Waiting for the line proves that the client's pipe was open and working, so the failure below
  // is one of writing, not of starting a server.
  ASSERT_TRUE(server->WaitFor("while the server runs"));
  delete server;
  EXPECT_FALSE(log.Print("after it went away\n"));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_NE(popups[0].find("CLogFile::WriteFile - Error: error writing to file."), std::string::npos) << popups[0];
  // The hook refers to the local 'popups' and must go before it does.
  plat::SetMessageBoxHook({});
}

}  // namespace
