// Device manager across processes: a resource held by one process is not
// free in another until the holder ends, however it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "devmgr_fakes.h"
#include "test_support.h"

using namespace velimtest;

namespace {

class DevMgrProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = UsePrivateDirs("devmgr-proc");
    WriteFile(dir + "/Velim.INI", "[VelimClients]\nvelimclient_full.dll\n[Profile]\nPath=Profile\n");
    ASSERT_TRUE(mgrtest::WriteTechs({{TECHTYPE_R4FxFax, RESTYPE_Fax, 4}}, true));
  }

  // Waits until the child has written a whole line or ended.
  static std::string FirstLine(const Child& child) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string out;
    while (std::chrono::steady_clock::now() < end) {
      out = ReadFile(child.outPath);
      if (out.find('\n') != std::string::npos || HasEnded(child)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return out;
  }
};

TEST_F(DevMgrProcesses, KilledHolderGivesItsResourcesBack) {
  Child holder = StartHelper("devmgr_holder", {"hold"});
  ASSERT_GT(holder.process.pid(), 0);
  ASSERT_EQ(FirstLine(holder), "opened 4\n") << ReadFile(holder.errPath);

  ChildResult blocked = RunHelper("devmgr_holder", {"try"});
  EXPECT_EQ(blocked.exitCode, 0) << blocked.err;
  EXPECT_EQ(blocked.out, "opened 0\n");

  ASSERT_EQ(kill(holder.process.pid(), SIGKILL), 0);
  WaitHelper(holder);

  ChildResult after = RunHelper("devmgr_holder", {"try"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(after.out, "opened 4\n");
}

}  // namespace
