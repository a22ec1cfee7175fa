// Runs platform-selfcheck as the demo does and expects every check to pass.
#include "platform/process.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TEST(Selfcheck, EveryCheckPasses) {
  std::string program = std::string(getenv("QEL_BUILD_DIR")) + "/bin/platform-selfcheck";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " is not built";
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  plat::SpawnOptions opt;
  opt.stdoutFd = p[1];
  HANDLE h = plat::Spawn({program}, opt);
  close(p[1]);
  ASSERT_TRUE(h);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  close(p[0]);
  ASSERT_EQ(WaitForSingleObject(h, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  EXPECT_EQ(code, 0u) << out;
  std::istringstream lines(out);
  int ok = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ok  ", 0) == 0) ++ok;
    else EXPECT_NE(line.find("checks passed"), std::string::npos) << line;
  }
  EXPECT_GE(ok, 10);
  EXPECT_NE(out.find(std::to_string(ok) + " of " + std::to_string(ok) + " checks passed"), std::string::npos) << out;
}

}  // namespace
