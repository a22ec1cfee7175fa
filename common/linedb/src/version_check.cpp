/*
 * Compares the version of SQLite in use with the required one and warns in a message box once,
 * after which reported_ lets the check pass. An override, when not empty, stands in for the
 * library's own version.
 */
#include "linedb/version_check.h"

#include <sqlite3.h>

#include <cstdlib>

#include "platform/debug.h"
#include "platform/process.h"

namespace linedb {

namespace {

std::string& VersionOverride() {
  static std::string version;
  return version;
}

}  // namespace

std::string LibraryVersion() { return VersionOverride().empty() ? sqlite3_libversion() : VersionOverride(); }

void OverrideLibraryVersion(const std::string& version) { VersionOverride() = version; }

bool VersionAtLeast(const std::string& have, const std::string& need) {
  const char* a = have.c_str();
  const char* b = need.c_str();
  while (*a || *b) {
    char* endA;
    char* endB;
    // Parts compare as numbers and a missing part reads as 0: for 3.31 against 3.31.1 the third
    // round has x = 0 and y = 1, so the answer is false.
    long x = std::strtol(a, &endA, 10), y = std::strtol(b, &endB, 10);
    if (endA == a && *a) return false;  // not a version at all
    if (x != y) return x > y;
    // Steps over a dot or one other character, but never past the terminating NUL.
    a = *endA == '.' ? endA + 1 : endA + (*endA != 0);
    b = *endB == '.' ? endB + 1 : endB + (*endB != 0);
  }
  return true;
}

bool VersionCheck::Passes(const std::string& version) {
  if (reported_ || (!version.empty() && VersionAtLeast(version, kRequiredVersion))) return true;
  std::string text = std::string("The version of SQLite in use is older than required.\n") +
                     "The SQLite version must be at least " + kRequiredVersion + ".\n" +
                     "\nThe SQLite upgrade can be acquired at one of the following locations:\n" +
                     "- the sqlite3 package of your distribution (libsqlite3-0)\n";
  MessageBox(0, text.c_str(), plat::ExecutableBaseName().c_str(), MB_OK | MB_ICONWARNING);
  reported_ = true;
  return false;
}

}  // namespace linedb
