// The one-time check that the database library is recent enough.
#pragma once
#include <string>

namespace linedb {

// The oldest SQLite release the line database is used with.
inline constexpr const char kRequiredVersion[] = "3.31";

// True when dotted version 'have' is at least 'need', comparing the numbers
// of each part (so 10.0 is above 2.6).
bool VersionAtLeast(const std::string& have, const std::string& need);

// The database library's version text; tests give another ("" goes back to
// the library's own).
std::string LibraryVersion();
void OverrideLibraryVersion(const std::string& version);

class VersionCheck {
 public:
  // The first too-old version in the process shows the warning and fails;
  // later calls pass whatever the version, so the user can go on.
  bool Passes(const std::string& version);

 private:
  bool reported_ = false;
};

}  // namespace linedb
