// A save of the change list killed at random steps (with its temporary
// complete, during its rename, on its way through the next save) leaves the
// old or the new list whole, and the next start removes the temporaries it
// left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

#include "change_list.h"
#include "platform/path.h"
#include "profile_files.h"
#include "profile_fixture.h"
#include "testing/stale_temporaries.h"
#include "testing/waits.h"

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
  // The writer, telling its steps (helpers/delta_writer.cpp).
  struct Writer {
    qeltest::Child child;
    FILE* steps = nullptr;
    int go = -1;
  };
  static Writer StartWriter(const std::string& folder) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      execl(std::getenv("QEL_DELTA_WRITER"), "delta_writer", folder.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    return {qeltest::Child(pid), fdopen(out[0], "r"), in[1]};
  }
  // Kills the writer at its step 'at' (counted from 0): where that step is
  // a complete temporary, either while it waits for its rename or, let go,
  // at once on its way through the rename and the next save. False when
  // the writer ended before.
  static bool KillAt(Writer& w, int at, bool letGo) {
    // A writer that stops telling its steps is killed, which ends the reading.
    const bool reached = qeltest::Bounded(
        [&] {
          char step[32];
          bool there = false;
          for (int n = 0; n <= at && std::fgets(step, sizeof step, w.steps); ++n) {
            const bool held = std::string_view(step) == "complete\n";
            there = n == at;
            if (held && (!there || letGo) && write(w.go, "g", 1) != 1) break;
          }
          return there;
        },
        "the writer's step " + std::to_string(at), [&] { w.child.Kill(); });
    w.child.Kill();
    std::fclose(w.steps);
    close(w.go);
    return reached;
  }
};

TEST_F(SaveKill, AKilledSaveLeavesTheOldOrTheNewChangeList) {
  Write(profedit::kScanBaseline, Profile(0));
  const std::string a = Profile(1), b = Profile(2);
  Write("ProfileA.txt", a);
  Write("ProfileB.txt", b);
  const std::string deltaA = Delta(a);
  const std::string deltaB = Delta(b);
  ASSERT_NE(deltaA, deltaB);

  signal(SIGPIPE, SIG_IGN);   // a writer that ended early is told by its steps
  std::mt19937 random(20261215);
  // Two rounds of the writer: the profile text and the change list, each
  // complete and then in place.
  std::uniform_int_distribution<int> step(0, 7);
  std::bernoulli_distribution letGo(0.5);
  int leftTemporaries = 0;
  for (int run = 0; run < kKills; ++run) {
    Writer writer = StartWriter(std::filesystem::current_path());
    ASSERT_GT(writer.child.pid(), 0) << "the writer did not start";
    const int at = step(random);
    ASSERT_TRUE(KillAt(writer, at, letGo(random))) << "the writer ended before its step " << at;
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
