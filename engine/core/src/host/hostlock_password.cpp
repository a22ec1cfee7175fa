// The host-lock password in XBUGFIX.INI [CodePage] USEnglish. Only a salted
// hash is stored, so the file does not give the password away.
#include <sodium.h>

#include <cstdio>

#include "engine/hostlock.h"
#include "partition.h"
#include "platform/ini.h"
#include "platform/process.h"

namespace {

constexpr const char* kFile = "XBUGFIX.INI";
constexpr const char* kSection = "CodePage";

std::string stored() { return plat::IniGet(kFile, kSection, "USEnglish", ""); }

}  // namespace

bool password_store(const std::string& password) {
  if (sodium_init() < 0) return false;
  std::string value;
  if (!password.empty()) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
      return false;
    value = hash;
  }
  char tick[16];
  std::snprintf(tick, sizeof tick, "%lX", static_cast<unsigned long>(GetTickCount()));
  return plat::IniSet(kFile, kSection, "USEnglish", value) && plat::IniSet(kFile, kSection, "CharSet", "2F3") &&
         plat::IniSet(kFile, kSection, "PipelineDelay", "2") && plat::IniSet(kFile, kSection, "VirtualPage", tick);
}

bool password_is_set() { return !stored().empty(); }

bool password_verify(const std::string& password) {
  std::string hash = stored();
  if (hash.empty()) return password.empty();
  if (sodium_init() < 0) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.c_str(), password.size()) == 0;
}
