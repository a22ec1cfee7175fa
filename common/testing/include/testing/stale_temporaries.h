// The temporaries of saves, for tests of the sweeps that remove them: the
// one a killed save leaves, aging a file past the age a sweep waits for,
// and the temporaries a folder holds.
//
//   std::string left = qeltest::KilledSavesTemporary(dir + "/QEL.INI");
//   qeltest::AgePastStale(left);          // as if killed long ago
//   EXPECT_TRUE(qeltest::TemporariesIn(dir).empty());
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/temp_file.h"
#include "testing/waits.h"

namespace qeltest {

// The temporaries in 'dir' (their full paths, sorted).
inline std::vector<std::string> TemporariesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (plat::IsTemporaryName(e.path().filename().string())) found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

// Sets the last change of a file (of a link itself, not its target) back
// past the age a sweep waits for.
inline bool AgePastStale(const std::string& path) {
  const auto then = std::chrono::system_clock::now() - plat::kStaleTemporaryAge - std::chrono::minutes(1);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch()).count();
  const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The temporary that a save of 'target' leaves when its writer is killed
// just before the rename; empty when it left none.
inline std::string KilledSavesTemporary(const std::string& target) {
  const std::string dir = plat::DirName(target).empty() ? "." : plat::DirName(target);
  const std::vector<std::string> before = TemporariesIn(dir);
  Child writer(::fork());
  if (writer.pid() == 0) {
    plat::SetAtomicWriteHook([](const std::string&) { ::_exit(0); });
    plat::WriteFileAtomic(target, "the content of a save that was killed");
    ::_exit(1);
  }
  if (!writer.Wait("the end of the save that is killed")) return {};
  for (const std::string& path : TemporariesIn(dir))
    if (std::find(before.begin(), before.end(), path) == before.end()) return path;
  return {};
}

}  // namespace qeltest
