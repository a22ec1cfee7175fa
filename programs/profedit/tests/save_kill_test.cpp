// A save of the change list killed at random points leaves the old or the
// new list whole, and the next start removes the temporaries it left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "change_list.h"
#include "platform/path.h"
#include "profile_files.h"
#include "profile_fixture.h"
#include "testing/stale_temporaries.h"

namespace profedit_test {
namespace {

constexpr int kLines = 20000;
constexpr int kKills = 20;

class SaveKill : public ProfileFolder {
 protected:
  static std::string Profile(int value) {
    std::string text;
    for (int i = 0; i < kLines; ++i) text += "\\Techs[SimMedia]\\Devs[" + std::to_string(i) + "]\\Gain=" + std::to_string(value) + "\n";
    return text;
  }
  // The change list a finished save of 'profile' leaves.
  std::string Delta(const std::string& profile) {
    Write(profedit::kProfileText, profile);
    EXPECT_TRUE(profedit::CreateChangeList()) << testing::PrintToString(BoxTexts());
    return Read(profedit::kChangeList);
  }
  // The writer, once its first save is whole.
  static pid_t StartWriter(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      execl(std::getenv("QEL_DELTA_WRITER"), "delta_writer", folder.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    char ready[6] = {};
    bool started = read(out[0], ready, 5) == 5;
    close(out[0]);
    if (!started) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    return pid;
  }
};

TEST_F(SaveKill, AKilledSaveLeavesTheOldOrTheNewChangeList) {
  Write(profedit::kScanBaseline, Profile(0));
  const std::string a = Profile(1), b = Profile(2);
  Write("ProfileA.txt", a);
  Write("ProfileB.txt", b);
  auto started = std::chrono::steady_clock::now();
  const std::string deltaA = Delta(a);
  const auto oneSave = std::chrono::steady_clock::now() - started;
  const std::string deltaB = Delta(b);
  ASSERT_NE(deltaA, deltaB);

  std::mt19937 random(20261215);
  std::uniform_int_distribution<long> at(0, std::chrono::duration_cast<std::chrono::microseconds>(oneSave).count() * 3);
  int leftTemporaries = 0;
  for (int run = 0; run < kKills; ++run) {
    pid_t writer = StartWriter(std::filesystem::current_path());
    ASSERT_GT(writer, 0) << "the writer did not start";
    // The fault comes at a random moment of the saves; nothing is waited for.
    usleep(useconds_t(at(random)));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    const std::string left = Read(profedit::kChangeList);
    EXPECT_TRUE(left == deltaA || left == deltaB) << "run " << run << ": " << left.size() << " bytes";
    // What the kill left is found at the next start, once old enough to be sure of.
    const std::vector<std::string> temporaries = qeltest::TemporariesIn(std::filesystem::current_path());
    leftTemporaries += int(temporaries.size());
    for (const std::string& t : temporaries) EXPECT_TRUE(qeltest::AgePastStale(t)) << t;
    plat::RemoveStaleTemporaries(std::filesystem::current_path());
    EXPECT_TRUE(qeltest::TemporariesIn(std::filesystem::current_path()).empty()) << "run " << run;
  }
  RecordProperty("temporaries_left_by_kills", leftTemporaries);
}

}  // namespace
}  // namespace profedit_test
