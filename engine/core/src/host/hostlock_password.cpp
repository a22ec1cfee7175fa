// The host-lock password in XBUGFIX.INI [CodePage] USEnglish. Only a salted
// hash is stored, so the file does not give the password away.
#include <cstdio>

#include "engine/hostlock.h"
#include "hostlock_hash_api.h"
#include "partition.h"
#include "platform/dynlib.h"
#include "platform/ini.h"
#include "platform/process.h"

namespace {

// Keeps the host-lock password as a hash in an ini file and checks entries against it. An empty
// stored value means that no password is set, so storing an empty password removes it. Of the four
// keys written, only USEnglish is read back here.
constexpr const char* kFile = "XBUGFIX.INI";
constexpr const char* kSection = "CodePage";

std::string stored() { return plat::IniGet(kFile, kSection, "USEnglish", ""); }

const HostLockHashApi* hashing() {
  // The load is tried once and its result kept, so a failed load is not repeated until the process
  // restarts.
  static const HostLockHashApi* api = LoadTable<HostLockHashApi>(kHostLockHashLibrary, kHostLockHashExport);
  return api;
}

}  // namespace

bool password_store(const std::string& password) {
  const HostLockHashApi* api = hashing();
  if (!api) return false;
  std::string value;
  if (!password.empty() && !api->hash(password, &value)) return false;
  char tick[16];
  std::snprintf(tick, sizeof tick, "%lX", static_cast<unsigned long>(GetTickCount()));
  return plat::IniSet(kFile, kSection, "USEnglish", value) && plat::IniSet(kFile, kSection, "CharSet", "2F3") &&
         plat::IniSet(kFile, kSection, "PipelineDelay", "2") && plat::IniSet(kFile, kSection, "VirtualPage", tick);
}

bool password_is_set() { return !stored().empty(); }

bool password_verify(const std::string& password) {
  std::string hash = stored();
  // With no password set, only an empty entry matches, and the hashing library is not loaded for
  // it.
  if (hash.empty()) return password.empty();
  const HostLockHashApi* api = hashing();
  // Without the library a set password cannot be checked, and the entry is refused.
  return api && api->verify(hash, password);
}
