// The host-lock password's hashing lives in a library of its own
// (libhostlockhash, over libsodium), loaded when a password is first stored or
// checked: an engine that never locks its host does not map the crypto library.
// Its one export gives this table.
#pragma once
#include <string>

struct HostLockHashApi {
  // A salted hash of the password, in the library's text form.
  bool (*hash)(const std::string& password, std::string* hash);
  bool (*verify)(const std::string& hash, const std::string& password);
};

extern "C" const HostLockHashApi* QelHostLockHashApi();
constexpr const char* kHostLockHashLibrary = "hostlockhash.dll";
constexpr const char* kHostLockHashExport = "QelHostLockHashApi";
