// Password hashing for the host lock (libsodium's interactive limits).
#include <sodium.h>

#include "hostlock_hash_api.h"

namespace {

bool hash(const std::string& password, std::string* out) {
  // sodium_init gives 1 when the library is already set up, so only a negative value is a failure.
  if (sodium_init() < 0) return false;
  char text[crypto_pwhash_STRBYTES];
  // Each call draws a new salt, so equal passwords give different texts; compare through verify,
  // not by string equality.
  if (crypto_pwhash_str(text, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return false;
  *out = text;
  return true;
}

// False also covers a malformed stored hash or a failed sodium_init.
bool verify(const std::string& stored, const std::string& password) {
  if (sodium_init() < 0) return false;
  return crypto_pwhash_str_verify(stored.c_str(), password.c_str(), password.size()) == 0;
}

const HostLockHashApi kApi{&hash, &verify};

}  // namespace

extern "C" const HostLockHashApi* QelHostLockHashApi() { return &kApi; }
