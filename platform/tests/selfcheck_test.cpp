// Runs platform-selfcheck as the demo does and expects every check to pass.
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/spawned.h"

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
  // Close-on-exec keeps the pipe's original descriptors out of the started program, which should
  // hold just its standard output.
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  plat::SpawnOptions opt;
  opt.stdoutFd = p[1];
  qeltest::Spawned checks(plat::Spawn({program}, opt));
  // While this copy of the write end stays open, read cannot report the end of the output.
  close(p[1]);
  ASSERT_TRUE(checks.started());
  // A check that hangs is ended with the program, which ends the output.
  const std::string out = qeltest::Bounded(
      [fd = p[0]] {
        std::string text;
        char buf[512];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
        return text;
      },
      "the checks' output", [&] { checks.End(); }, std::chrono::seconds(60));
  close(p[0]);
  EXPECT_EQ(checks.ExitCode("the checks' end"), 0u) << out;
  std::istringstream lines(out);
  int ok = 0;
  for (std::string line; std::getline(lines, line);) {
    // A line is either a passed check or the summary; anything else fails the test and is shown.
    if (line.rfind("ok  ", 0) == 0) ++ok;
    else EXPECT_NE(line.find("checks passed"), std::string::npos) << line;
  }
  EXPECT_GE(ok, 10);
  // The summary must agree with the lines counted: 12 "ok" lines need "12 of 12 checks passed".
  EXPECT_NE(out.find(std::to_string(ok) + " of " + std::to_string(ok) + " checks passed"), std::string::npos) << out;
}

}  // namespace
