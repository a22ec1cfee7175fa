/*
 * Reads the hub's settings from the ini file into one HubSettings that the whole process shares.
 * Two tables tie each key to a member of the struct, its default and its meaning, so that reading,
 * logging and the reference page all run over the same rows. ReadHubSettings fills the shared
 * object on its first call; HubSettingDocs works from the defaults alone and never reads the file.
 */
#include "hub_settings.h"

#include "platform/ini.h"

#include <mutex>

namespace hub {
namespace {

constexpr char kIni[] = "WYX.INI";
constexpr char kSection[] = "NetworkHub";
constexpr int kMaxPort = 65535;

// One row per whole-number key. The default is not repeated here: it comes from a default-made
// HubSettings through the member pointer, so a new setting needs its initializer there and a row
// here.
struct IntKey {
  const char* key;
  int HubSettings::*field;
  bool atLeastOne;
  const char* meaning;
};
constexpr IntKey kIntKeys[] = {
    {"HubServerConnectionAttempts", &HubSettings::connectionAttempts, false,
     "attempts a client makes to connect to the server before it gives up"},
    {"HubServerConnectionRetryInterval", &HubSettings::retryInterval, true, "seconds between connection attempts"},
    {"HubServerSocketPort", &HubSettings::serverPort, false,
     "the TCP port a server listens on and clients connect to when given none"},
    {"HubSocketConnectionTimeOut", &HubSettings::connectionTimeout, true, "seconds one connection attempt waits"},
    {"HubSocketMaxQuietPeriod", &HubSettings::maxQuietPeriod, true,
     "seconds of keep-alive idle time on each connection's socket; also how long an unfinished message may take"},
    {"HubSocketResponseTimeOut", &HubSettings::responseTimeout, true,
     "seconds a request waits for the server's final response"},
    {"HubSocketSendPollingInterval", &HubSettings::sendPollingInterval, false,
     "read and logged; nothing else uses it"},
    {"HubSocketSendTimeOut", &HubSettings::sendTimeout, true,
     "seconds a peer may leave output unread before the connection is dropped"},
    {"NetSemaphoreMaxWaitTime", &HubSettings::semaphoreMaxWait, true, "seconds a waiting semaphore request (SemSetWait) waits"},
    {"NetVariableArrayUpperBound", &HubSettings::variableUpperBound, false,
     "the most elements one network variable may have"},
    {"HubServerFirstRequestTimeOut", &HubSettings::firstRequestTimeout, true,
     "seconds a new connection has to send its first request to a server"},
    {"NetVariableMaxTotalBytes", &HubSettings::variableTotalBytes, true,
     "bytes all network variables of a server may hold together"},
    {"NetVariableMaxCount", &HubSettings::variableCount, true, "network variables a server holds at most"},
    {"NetVariableMaxValueBytes", &HubSettings::variableValueBytes, true, "bytes one value of a network variable may hold"},
};

struct TextKey {
  const char* key;
  std::string HubSettings::*field;
  const char* meaning;
};
constexpr TextKey kTextKeys[] = {
    {"HubServerAddr", &HubSettings::serverAddr, "the server's address a client connects to when given none"},
    {"HubServerListenAddr", &HubSettings::listenAddr,
     "the address a server listens on: the default serves this machine only; the address of an interface, "
     "or 0.0.0.0 for every one, serves other machines (the hub has no authentication)"},
};
constexpr std::size_t kMaxAddrChars = 127;

void log_value(HubLog* log, const char* section, const char* key, const std::string& value) {
  if (HubLog* l = LogFor(log, LOG_Enabled))
    l->Write(LOG_Enabled, std::string("WYX.INI [") + section + "] " + key + "=" + value + "\n");
}

HubSettings read(HubLog* log) {
  HubSettings s;
  const HubSettings defaults;
  for (const IntKey& k : kIntKeys) {
    int v = plat::IniGetInt(kIni, kSection, k.key, defaults.*k.field);
    // The value is logged as read, before the lower bound applies: a HubSocketSendTimeOut of 0 is
    // logged as 0 and used as 1.
    if (v != defaults.*k.field) log_value(log, kSection, k.key, std::to_string(v));
    if (k.atLeastOne && v < 1) v = 1;
    s.*k.field = v;
  }
  // The port is checked apart, as it has an upper bound too. 70000 or -1 is logged and becomes 0,
  // not the default; a 0 in the file passes without an error line.
  if (s.serverPort > kMaxPort || s.serverPort < 0) {
    if (HubLog* l = LogFor(log, LOG_Disabled))
      l->Write(LOG_Disabled, "@E WYX.INI [NetworkHub] HubServerSocketPort=" + std::to_string(s.serverPort) +
                                 " Out of Range\n");
    s.serverPort = 0;
  }
  for (const TextKey& k : kTextKeys) {
    // The cut to 127 characters comes first, so the comparison and the log line see the value that
    // is really used.
    std::string v = plat::IniGet(kIni, kSection, k.key, defaults.*k.field).substr(0, kMaxAddrChars);
    if (v != defaults.*k.field) log_value(log, kSection, k.key, v);
    s.*k.field = v;
  }
  return s;
}

}  // namespace

// call_once lets one thread read while others wait, so each caller sees the finished object. Only
// the first call's log gets the lines. The object is never deleted, so the reference stays good
// until the process ends, and later edits of the file have no effect.
const HubSettings& ReadHubSettings(HubLog* log) {
  static HubSettings* settings = nullptr;
  static std::once_flag once;
  std::call_once(once, [log] { settings = new HubSettings(read(log)); });
  return *settings;
}

std::vector<HubSettingDoc> HubSettingDocs() {
  const HubSettings defaults;
  std::vector<HubSettingDoc> docs;
  for (const TextKey& k : kTextKeys) docs.push_back({k.key, defaults.*k.field, k.meaning});
  for (const IntKey& k : kIntKeys) docs.push_back({k.key, std::to_string(defaults.*k.field), k.meaning});
  return docs;
}

}  // namespace hub
